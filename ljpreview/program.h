// The main flow of ljpreview: the command line, then the stream read
// through the printer page by page, each page handed to the renderers as
// soon as it is ejected.
#pragma once

#include <string>
#include <vector>

#include "ljpreview/cairo_renderer.h"
#include "ljpreview/output_file.h"
#include "ljpreview/page_model.h"
#include "ljpreview/page_text.h"
#include "ljpreview/stream_parser.h"
#include "ljpreview/symbol_sets.h"

namespace ljpreview {

enum class PreviewMode { kRender, kHelp, kVersion };

// What the command line asks for.
struct PreviewOptions {
  PreviewMode mode = PreviewMode::kRender;
  std::string stream_path = "-";  // "-": the standard input
  std::string pdf_path;           // empty: no PDF
  std::string png_dir;            // empty: no PNG images
  int dpi = 150;
  const Paper* paper = &kLetterPaper;
  bool paper_chosen = false;  // by --paper; else the system's paper
  bool text = false;          // the pages as text on standard output
};

// The stream being read.
struct StreamInput {
  int fd = -1;
  std::string name;         // for messages
  common::FileId identity;  // when it is a regular file
  std::uint64_t bytes_read = 0;
  char buffer[64 * 1024];
};

// The state of one run, owned by main.
struct PreviewRun {
  PartialFiles partial_files;
  PreviewOptions options;
  SymbolSetTables symbol_sets;
  StreamInput input;
  PrinterState printer;
  Page page;
  TextGrid grid;
  std::string text_out;
  bool renders_graphics = false;
  Renderer renderer;
};

// Reads the options and the operand; bad usage ends the run (exit code 2).
void ParseCommandLine(PreviewRun& run,
                      const std::vector<std::string>& arguments);

// Does what the options ask and returns the exit code: 0 done, 1 something
// in the stream was skipped, 2 (a thrown PreviewFailure) bad usage or a file
// failure.
int RunLjpreview(PreviewRun& run, const std::vector<std::string>& arguments);

}  // namespace ljpreview
