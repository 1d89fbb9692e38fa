// HTML (a fragment or a whole page) to plain UTF-8 text, through libxml2's HTML parser:
// tags dropped, entities decoded, paragraphs, divisions, headings and <br> as line
// breaks, list items as "- ", nothing from <script>, <style> or comments.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// Paragraphs separated by '\n'; inside a paragraph every run of white space is one
// blank; no blank at a paragraph's start or end, no empty paragraph, no '\n' at the end.
std::string htmlToText(std::string_view html);

}  // namespace zaq
