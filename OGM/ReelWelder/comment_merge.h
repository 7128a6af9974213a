// Merging of a later input's comment header into the reference stream's: title and chapters.
#pragma once

#include <cstdint>
#include <string>

#include "comment_list.h"

// The lists differ in vendor text, count or any comment.
bool comments_differ(const comment_list& a, const comment_list& b);

// When both lists have a "TITLE=" comment and the titles differ: a reference title that ends in
// " - Part " and digits loses that suffix; otherwise, when the two share a long enough beginning
// (2 x c - 12 >= length of the reference comment - 7, c counted on the whole comments), the
// reference title is cut to it. A cut never leaves an empty title. True when the title changed.
bool merge_title(comment_list& ref, const comment_list& later);

// Offset that maps the later list's chapter numbers onto the reference's: n - m for the first
// reference chapter n (in number order) whose name the later list has as chapter m; the count of
// the reference's named chapters when none is shared.
int chapter_offset(const comment_list& ref, const comment_list& later);

// Appends to ref every chapter of later whose name ref does not have yet, numbered m + offset and
// timed at its time plus start_ms (truncated to whole ms). Chapters with an unreadable time are
// skipped. Returns the number of chapters added.
int append_chapters(comment_list& ref, const comment_list& later, int offset, double start_ms);

// The three steps above, when the lists differ.
void merge_comments(comment_list& ref, const comment_list& later, double start_ms);

// "HH:MM:SS.mmm" (hours may take more digits) <-> milliseconds.
std::string format_chapter_time(int64_t ms);
bool parse_chapter_time(const std::string& text, int64_t* ms);
