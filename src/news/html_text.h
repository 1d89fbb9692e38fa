// HTML (a fragment or a whole page) to plain UTF-8 text, through libxml2's HTML parser:
// tags dropped, entities decoded, paragraphs, divisions, headings and <br> as line
// breaks, list items as "- ", nothing from <script>, <style>, comments or the elements
// of a page's head (<title> among them), wherever they stand. The same walk
// reads the XHTML of an Atom feed, already parsed as part of its XML.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace zaq {

// Paragraphs separated by '\n'; inside a paragraph every run of white space (control
// characters and no-break spaces included) is one blank; no blank at a paragraph's start
// or end, no empty paragraph, no '\n' at the end. Only the first longestSummary bytes
// are read; HTML with an element of more than mostAttributes attributes throws
// MarkupLimitExceeded (markup_limits.h).
std::string htmlToText(std::string_view html);

// The same text from `first` and the siblings after it, with their subtrees, until about
// longestSummary bytes are gathered: elements
// known by their local name whatever their namespace, an entity the document left
// undefined read as the HTML entity of that name.
std::string markupToText(const xmlNode* first);

// Plain text in the same paragraphs: lines that hold nothing but blanks end paragraphs,
// other line breaks and every run of blanks (controls included) are one blank.
std::string plainParagraphs(std::string_view text);

// The character an HTML entity's name stands for (`eacute`: "é"), in UTF-8; empty for a
// name HTML does not have.
std::string htmlEntityCharacter(const xmlChar* name);

}  // namespace zaq
