// The graphic renderers: pages as PDF (one PDF page per sheet) and as PNG
// images, drawn with cairo in DejaVu Sans Mono, loaded from its file so
// that no font configuration of the machine matters. Every glyph is placed
// on its own cell, sized so that its advance is the cell width; a byte the
// font has no glyph for (or that has no character in its symbol set) is
// drawn as the outline of a box in its cell. Ink outside the printable area is
// clipped. The PDF has a fixed creation date: the same stream gives the
// same bytes.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "ljpreview/output_file.h"
#include "ljpreview/page_model.h"
#include "ljpreview/symbol_sets.h"

namespace ljpreview {

// What to draw into.
struct RenderOptions {
  std::string font_file;
  std::string pdf_path;  // empty: no PDF; "-": the standard output
  std::string png_dir;   // empty: no PNG images
  int dpi = 150;
  std::string title;     // of the PDF document
  common::FileId input;  // the stream, which no output may replace
};

// The font, the surfaces and the files of the graphic renderers.
struct Renderer {
  RenderOptions options;
  const Paper* paper = &kLetterPaper;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font_face = nullptr;
  double advance_per_em = 0.6;  // the face's advance width, in ems
  // The glyph of every byte in every symbol set; 0: draw a box.
  unsigned long glyph[kSymbolSetCount][256] = {};
  OutputFile pdf_file;
  cairo_surface_t* pdf = nullptr;
  cairo_t* pdf_context = nullptr;
  double png_scale = 0;  // pixels per point
  cairo_surface_t* image = nullptr;
  cairo_t* image_context = nullptr;
  OutputFile png_file;
  int png_pages = 0;                  // PNG files written: page-0001.png on
  std::vector<cairo_glyph_t> glyphs;  // one page's, kept between pages
};

// Loads the font. The surfaces and files are made with the first page, so
// that a job of no page writes nothing.
void OpenRenderer(Renderer& renderer, const RenderOptions& options,
                  const Paper& paper, const SymbolSetTables& symbol_sets);

// Draws one page into every surface: a PDF page, a PNG file.
void RenderPage(Renderer& renderer, const Page& page, PartialFiles& partial);

// Completes the PDF, removes the PNG files of an earlier, longer job
// (page-NNNN.png numbered above the last page written) and releases
// everything.
void CloseRenderer(Renderer& renderer, PartialFiles& partial);

// Name of the PNG image of page `number` in `dir`: page-0001.png, ...
std::string PngPath(const std::string& dir, int number);

}  // namespace ljpreview
