/* The peer of `ljpreview -o OUT.pdf STREAM`: a bare cairo program that
 * draws the glyphs of a printer stream from ljprint onto PDF pages, as
 * ljpreview places them (condensed pitch, 8 lines an inch, DejaVu Sans
 * Mono unhinted, one cairo_show_glyphs per page, the printable area
 * clipped, no glyph for a blank), with no more reading of the stream than
 * skipping its escape sequences: CR starts a line, LF moves down, FF ends
 * the page.
 *
 *   cairo_floor STREAM OUT.pdf
 */
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>

#define FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

static const double kWidth = 612, kHeight = 792; /* US Letter */
static const double kLeft = 18, kTop = 12;       /* logical page offsets */
static const double kCell = 72.0 / 16.66, kLine = 72.0 / 8;

static char* Slurp(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* bytes = malloc((size_t)*size + 1);
  if (fread(bytes, 1, (size_t)*size, f) != (size_t)*size) return NULL;
  fclose(f);
  return bytes;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: cairo_floor STREAM OUT.pdf\n");
    return 2;
  }
  /* Left to itself, the C library gives cairo's page buffers back and
   * takes them again on every page (some 3000 brk calls, or 1000 mmap
   * and munmap, and their page faults: a third of the run), which no
   * program drawing pages needs to pay: heap memory is kept. */
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  long size = 0;
  unsigned char* stream = (unsigned char*)Slurp(argv[1], &size);
  FT_Library library;
  FT_Face face;
  if (stream == NULL || FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, FONT, 0, &face) != 0) {
    fprintf(stderr, "cairo_floor: cannot read %s or the font\n", argv[1]);
    return 1;
  }
  unsigned long glyph_of[256] = {0};
  for (int c = 32; c < 127; ++c) glyph_of[c] = FT_Get_Char_Index(face, c);
  double font_size =
      kCell / ((double)face->max_advance_width / face->units_per_EM);

  cairo_surface_t* pdf = cairo_pdf_surface_create(argv[2], kWidth, kHeight);
  cairo_t* cr = cairo_create(pdf);
  cairo_set_font_face(cr, cairo_ft_font_face_create_for_ft_face(face, 0));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_set_font_size(cr, font_size);

  size_t room = 16384, used = 0;
  cairo_glyph_t* glyphs = malloc(room * sizeof *glyphs);
  int column = 0, line = 0, drawn = 0;
  for (long i = 0; i <= size; ++i) {
    int c = i < size ? stream[i] : '\f';
    if (c == 27 && i + 1 < size) {
      /* ESC E, or ESC, a group character and parameters up to a capital. */
      int next = stream[++i];
      if (next >= '!' && next <= '/') {
        while (i + 1 < size && !(stream[i + 1] >= '@' && stream[i + 1] <= 'Z'))
          ++i;
        ++i;
      }
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++line;
    } else if (c == '\f') {
      if (used > 0) {
        cairo_save(cr);
        cairo_rectangle(cr, 12, 12, kWidth - 24, kHeight - 24);
        cairo_clip(cr);
        cairo_show_glyphs(cr, glyphs, (int)used);
        cairo_restore(cr);
        cairo_show_page(cr);
        drawn += (int)used;
      }
      used = 0;
      line = 0;
    } else {
      /* A blank moves the cursor and draws nothing. */
      if (c != ' ' && glyph_of[c] != 0) {
        if (used == room)
          glyphs = realloc(glyphs, (room *= 2) * sizeof *glyphs);
        glyphs[used++] = (cairo_glyph_t){glyph_of[c], kLeft + column * kCell,
                                         kTop + (line + 1) * kLine};
      }
      ++column;
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  int status = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  if (status != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "cairo_floor: %s\n", cairo_status_to_string(status));
    return 1;
  }
  return drawn > 0 ? 0 : 1;
}
