// Engine-internal: how the user interface's texts are broken into lines and measured with the
// real fonts, shared by the layout (through the text measurer the renderer installs) and the
// drawing, so that what best fit chose is what is drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace eng::detail {

// The font file for a user interface font name: empty is the default face, an existing path is
// itself, a bare name is looked up among the system's DejaVu faces ("DejaVuSans-Bold"). Unknown
// names fall back to the default face (logged once per name).
const std::string& uiFontPath(const std::string& name);

struct TextLine {
  std::string text;
  int width = 0;  // pixels
};

struct TextLayout {
  std::vector<TextLine> lines;
  int width = 0;       // the widest line
  int lineSkip = 0;    // from one baseline to the next at line spacing 1
  int fontHeight = 0;  // one line's own height
};

// Lines of `text` in `font`: paragraphs at '\n', words wrapped greedily at `wrapWidth` pixels
// (<= 0: no wrapping); a word wider than the whole line is broken between characters.
TextLayout layoutText(TTF_Font* font, std::string_view text, float wrapWidth);

// While a drawing renderer is open the user interface measures texts with the real fonts and
// sizes pictures from their files; without one it keeps its own estimate. Counted: the measures
// go when the last renderer that installed them closes.
void acquireUiMeasures();
void releaseUiMeasures();

}  // namespace eng::detail
