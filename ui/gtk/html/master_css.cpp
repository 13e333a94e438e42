#include "ui/gtk/html/master_css.h"

namespace quillset::ui::gtk {

// Sizes in em follow the element's font; the page's default font is set by the document.
const char kMasterCss[] = R"css(
html { display: block; }
head, title, meta, link, style, script, base, noscript, template { display: none; }
body { display: block; margin: 8px; }

div, address, blockquote, center, dl, dd, dt, fieldset, form, frame, frameset, figure, figcaption,
h1, h2, h3, h4, h5, h6, hr, menu, ol, p, pre, ul, article, aside, footer, header, main, nav,
section, details, summary, legend { display: block; }
span, a, b, strong, i, em, u, s, strike, del, ins, font, code, kbd, samp, tt, var, cite, dfn, abbr,
acronym, big, small, sub, sup, q, label, mark, nobr { display: inline; }

h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, dl, blockquote, figure, fieldset { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
center { text-align: center; }
hr { border: 1px inset #a0a0a0; margin: 0.5em auto; }
pre, xmp, plaintext, listing { display: block; white-space: pre; margin: 1em 0; font-family: monospace; }
code, kbd, samp, tt { font-family: monospace; }
b, strong, th { font-weight: bold; }
i, em, cite, dfn, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
big { font-size: 1.17em; }
small { font-size: 0.83em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
nobr { white-space: nowrap; }
br { display: block; }

a:link, a:visited { color: #0000ee; text-decoration: underline; cursor: pointer; }
a:link:active, a:visited:active { color: #ee0000; }

ul, ol, menu, dir { margin: 1em 0; padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ol ul ul, ul ol ul { list-style-type: square; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }

table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
table[border] { border: 1px outset #808080; }
table[border] td, table[border] th { border: 1px inset #808080; }

img { display: inline-block; }
input, select, textarea, button { display: inline-block; }
)css";

}  // namespace quillset::ui::gtk
