/*
 * Draws pages of placed characters with cairo, into one PDF streamed to a file and into one PNG
 * image per page. OpenRenderer loads the font and fills the glyph table, RenderPage makes the
 * surfaces at the first page and sends both through DrawPage, and CloseRenderer completes the PDF
 * and releases everything, so the calls run in that order on one Renderer. Failures are thrown as
 * PreviewFailure, and an output is committed only after cairo has reported success for it.
 */
#include "ljpreview/cairo_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/positioned_file.h"

namespace ljpreview {

namespace {

// The creation date of every PDF, so that a stream always gives the same
// bytes.
constexpr const char kCreationDate[] = "2000-01-01T00:00:00Z";

// cairo's output stream: hands the bytes to the output file.
cairo_status_t WriteToFile(void* closure, const unsigned char* data,
                           unsigned int length) {
  // cairo learns only that a write failed; CheckCairo later takes the reason from write_error of
  // this same OutputFile.
  return WriteOutput(*static_cast<OutputFile*>(closure), data, length)
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

// Throws when cairo reports a failure; a failed write is told by
// its errno.
void CheckCairo(cairo_status_t status, const OutputFile& file) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (file.write_error != 0) {
    throw PreviewFailure(file.path, common::ErrorText(file.write_error));
  }
  throw PreviewFailure(file.path, cairo_status_to_string(status));
}

// Leaves the library, the face and cairo's font face in the renderer for CloseRenderer to release.
// The symbol sets are read only here, as their code points are turned into glyph indexes.
void LoadFont(Renderer& renderer, const std::string& path,
              const SymbolSetTables& symbol_sets) {
  if (FT_Init_FreeType(&renderer.library) != 0) {
    throw PreviewFailure("FreeType", "cannot be initialised");
  }
  if (FT_New_Face(renderer.library, path.c_str(), 0, &renderer.face) != 0) {
    throw PreviewFailure(path,
                         "the font cannot be loaded (it comes with the package "
                         "fonts-dejavu-core)");
  }
  FT_Face face = renderer.face;
  // One advance must hold for every glyph, since FontSize derives the size from it alone;
  // units_per_EM divides just below, so zero is refused first.
  if (!FT_IS_FIXED_WIDTH(face) || face->units_per_EM == 0) {
    throw PreviewFailure(path, "not a monospaced scalable font");
  }
  renderer.advance_per_em =
      static_cast<double>(face->max_advance_width) / face->units_per_EM;
  for (int set = 0; set < kSymbolSetCount; ++set) {
    for (int byte = 0; byte < 256; ++byte) {
      char32_t c = symbol_sets.set[set].code_point[byte];
      // 0 stands both for a byte without a character and for a character the font lacks, so
      // drawing needs one test for a box.
      renderer.glyph[set][byte] = c == 0 ? 0 : FT_Get_Char_Index(face, c);
    }
  }
  renderer.font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
}

// Glyph outlines as designed: no hinting, no rounding of advances, so that
// every glyph sits where its cell is.
void SetFont(cairo_t* context, const Renderer& renderer) {
  cairo_set_font_face(context, renderer.font_face);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

// Needs the paper, the font and an already created pdf_file, because cairo writes through
// WriteToFile from here on. cairo keeps the address of pdf_file, so the Renderer must stay in
// place until the surface is finished.
void OpenPdf(Renderer& renderer, const std::string& title) {
  const Paper& paper = *renderer.paper;
  renderer.pdf = cairo_pdf_surface_create_for_stream(
      WriteToFile, &renderer.pdf_file, paper.width, paper.height);
  CheckCairo(cairo_surface_status(renderer.pdf), renderer.pdf_file);
  cairo_pdf_surface_set_metadata(renderer.pdf, CAIRO_PDF_METADATA_CREATE_DATE,
                                 kCreationDate);
  cairo_pdf_surface_set_metadata(renderer.pdf, CAIRO_PDF_METADATA_CREATOR,
                                 "ljpreview");
  cairo_pdf_surface_set_metadata(renderer.pdf, CAIRO_PDF_METADATA_TITLE,
                                 title.c_str());
  renderer.pdf_context = cairo_create(renderer.pdf);
  SetFont(renderer.pdf_context, renderer);
}

void MakeDirectory(const std::string& dir) {
  // An existing name is accepted only if stat finds a directory behind it, also through a link; a
  // missing parent directory is an error.
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    throw PreviewFailure(dir, "not a directory");
  }
  throw PreviewFailure(dir, common::ErrorText(errno));
}

void OpenImage(Renderer& renderer, int dpi) {
  const Paper& paper = *renderer.paper;
  MakeDirectory(renderer.options.png_dir);
  // Points are 1/72 inch: at 100 dpi Letter's 612 by 792 points become 850 by 1100 pixels, a part
  // of a pixel rounding up.
  renderer.png_scale = dpi / 72.0;
  int width = static_cast<int>(std::ceil(paper.width * renderer.png_scale));
  int height = static_cast<int>(std::ceil(paper.height * renderer.png_scale));
  renderer.image =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(renderer.image) != CAIRO_STATUS_SUCCESS) {
    throw PreviewFailure(
        renderer.options.png_dir,
        cairo_status_to_string(cairo_surface_status(renderer.image)));
  }
  renderer.image_context = cairo_create(renderer.image);
  cairo_scale(renderer.image_context, renderer.png_scale, renderer.png_scale);
  SetFont(renderer.image_context, renderer);
}

double FontSize(const Renderer& renderer, double cell_width) {
  return cell_width / renderer.advance_per_em;
}

void ShowGlyphs(cairo_t* context, Renderer& renderer, double cell_width) {
  // The empty run is left before the size is set, so the starting width of 0 in DrawGlyphs never
  // becomes a font size.
  if (renderer.glyphs.empty()) return;
  cairo_set_font_size(context, FontSize(renderer, cell_width));
  cairo_show_glyphs(context, renderer.glyphs.data(),
                    static_cast<int>(renderer.glyphs.size()));
  renderer.glyphs.clear();
}

// The glyphs of the page, one cairo_show_glyphs per run of one size;
// returns the number of characters without a glyph.
std::size_t DrawGlyphs(cairo_t* context, Renderer& renderer, const Page& page) {
  double cell_width = 0;
  std::size_t without_glyph = 0;
  renderer.glyphs.clear();
  for (const PlacedChar& c : page.chars) {
    unsigned long glyph = renderer.glyph[c.symbol_set][c.byte];
    if (glyph == 0) {
      ++without_glyph;
      continue;
    }
    // Widths 7.2, 7.2, 4.3 give two runs: the third character first draws the two waiting ones at
    // their own size.
    if (c.cell_width != cell_width) {
      ShowGlyphs(context, renderer, cell_width);
      cell_width = c.cell_width;
    }
    renderer.glyphs.push_back(cairo_glyph_t{glyph, c.x, c.baseline});
  }
  ShowGlyphs(context, renderer, cell_width);
  return without_glyph;
}

// A box in the cell of every character without a glyph: as high as a
// capital letter, a little narrower than the cell.
void DrawBoxes(cairo_t* context, const Renderer& renderer, const Page& page) {
  for (const PlacedChar& c : page.chars) {
    if (renderer.glyph[c.symbol_set][c.byte] != 0) continue;
    double size = FontSize(renderer, c.cell_width);
    double line_width = 0.06 * size;
    cairo_set_line_width(context, line_width);
    // The stroke lies centred on its path, so half a line width is taken off on each side. A cell
    // 4.32 points wide has size 7.18 and line width 0.43, and its box measures 3.02 by 5.24 points
    // outside.
    cairo_rectangle(context, c.x + 0.15 * c.cell_width + line_width / 2,
                    c.baseline - 0.73 * size + line_width / 2,
                    0.7 * c.cell_width - line_width, 0.73 * size - line_width);
    cairo_stroke(context);
  }
}

void DrawPage(cairo_t* context, Renderer& renderer, const Page& page) {
  const Paper& paper = *renderer.paper;
  // The clip must not outlast the page: on the image it would hold back the white fill of the
  // margins before the next page.
  cairo_save(context);
  cairo_rectangle(context, paper.unprintable, paper.unprintable,
                  paper.width - 2 * paper.unprintable,
                  paper.height - 2 * paper.unprintable);
  cairo_clip(context);
  cairo_set_source_rgb(context, 0, 0, 0);
  // A page of a few thousand characters is gone over again for its boxes
  // only when it has some.
  if (DrawGlyphs(context, renderer, page) > 0) {
    DrawBoxes(context, renderer, page);
  }
  cairo_restore(context);
}

void RenderPdfPage(Renderer& renderer, const Page& page) {
  DrawPage(renderer.pdf_context, renderer, page);
  // A cairo context keeps its first error, so one check after the page covers all drawing before
  // it.
  cairo_show_page(renderer.pdf_context);
  CheckCairo(cairo_status(renderer.pdf_context), renderer.pdf_file);
}

void RenderPngPage(Renderer& renderer, const Page& page,
                   PartialFiles& partial) {
  cairo_t* context = renderer.image_context;
  cairo_save(context);
  // The one image is used for every page and still holds the last one, so it is painted white
  // first.
  cairo_set_source_rgb(context, 1, 1, 1);
  cairo_paint(context);
  cairo_restore(context);
  DrawPage(context, renderer, page);
  cairo_surface_flush(renderer.image);
  CreateOutputFile(renderer.png_file,
                   PngPath(renderer.options.png_dir, page.number),
                   renderer.options.input, partial);
  CheckCairo(cairo_surface_write_to_png_stream(renderer.image, WriteToFile,
                                               &renderer.png_file),
             renderer.png_file);
  CommitOutputFile(renderer.png_file, partial);
  // The number of the last page, not a count; CloseRenderer relies on it as the highest, so pages
  // must come in rising order.
  renderer.png_pages = page.number;
}

// The page number of a name that PngPath gives ("page-0012.png" is 12);
// 0 for any other name. A number too large for a page counts as above
// every page.
long PageNumberOfName(const std::string& name) {
  constexpr std::string_view kStart = "page-", kEnd = ".png";
  if (name.size() < kStart.size() + 4 + kEnd.size() ||
      name.compare(0, kStart.size(), kStart) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return 0;
  }
  std::string_view digits(name.data() + kStart.size(),
                          name.size() - kStart.size() - kEnd.size());
  // Padding stops at four digits, so 00012 does not come from PngPath.
  if (digits.size() > 4 && digits[0] == '0') return 0;  // never written so
  long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    // Stopping here keeps a long row of digits from overflowing; it relies on long being wider
    // than int.
    if (number > INT_MAX) return INT_MAX + 1L;
  }
  return number;
}

// Removes the files page-NNNN.png of `dir` numbered above `last`, so that
// the directory holds this job's pages alone. A directory of such a name
// is left alone; a link is removed, not its target.
void RemoveLaterPages(const std::string& dir, int last) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) throw PreviewFailure(dir, common::ErrorText(error.value()));
  for (const std::filesystem::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    // Foreign names give 0, so they are passed over here together with this job's own pages.
    if (PageNumberOfName(name) <= last) continue;
    if (entry.symlink_status(error).type() ==
        std::filesystem::file_type::directory) {
      continue;
    }
    std::filesystem::path path = dir + "/" + name;
    if (!std::filesystem::remove(path, error) && error) {
      throw PreviewFailure(path.string(), common::ErrorText(error.value()));
    }
  }
}

}  // namespace

std::string PngPath(const std::string& dir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "page-%04d.png", number);
  return dir + "/" + name;
}

void OpenRenderer(Renderer& renderer, const RenderOptions& options,
                  const Paper& paper, const SymbolSetTables& symbol_sets) {
  // Only the address is kept, so the paper must outlive the renderer; the options are copied.
  renderer.paper = &paper;
  renderer.options = options;
  LoadFont(renderer, options.font_file, symbol_sets);
}

void RenderPage(Renderer& renderer, const Page& page, PartialFiles& partial) {
  const RenderOptions& options = renderer.options;
  if (!options.pdf_path.empty()) {
    // The null surface marks the first page. The PDF comes before the images, so a failure in
    // OpenImage finds it begun but not committed.
    if (renderer.pdf == nullptr) {
      CreateOutputFile(renderer.pdf_file, options.pdf_path, options.input,
                       partial);
      OpenPdf(renderer, options.title);
    }
    RenderPdfPage(renderer, page);
  }
  if (!options.png_dir.empty()) {
    if (renderer.image == nullptr) OpenImage(renderer, options.dpi);
    RenderPngPage(renderer, page, partial);
  }
}

void CloseRenderer(Renderer& renderer, PartialFiles& partial) {
  if (renderer.pdf != nullptr) {
    // The end of the PDF is written by cairo_surface_finish, so the status is asked after it and
    // before the commit.
    cairo_destroy(renderer.pdf_context);
    cairo_surface_finish(renderer.pdf);
    CheckCairo(cairo_surface_status(renderer.pdf), renderer.pdf_file);
    cairo_surface_destroy(renderer.pdf);
    CommitOutputFile(renderer.pdf_file, partial);
  }
  if (renderer.image != nullptr) {
    cairo_destroy(renderer.image_context);
    cairo_surface_destroy(renderer.image);
    RemoveLaterPages(renderer.options.png_dir, renderer.png_pages);
  }
  // Released in the reverse order of LoadFont, users before what they use.
  cairo_font_face_destroy(renderer.font_face);
  FT_Done_Face(renderer.face);
  FT_Done_FreeType(renderer.library);
  renderer = Renderer{};
}

}  // namespace ljpreview
