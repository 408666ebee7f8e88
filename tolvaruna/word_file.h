// Word files: reading one into the word set and splitting bytes into words.
// Any file serves; its bytes are taken as they are, with no encoding and no
// line structure. A word is a maximal run of the 70 word characters (letters,
// digits and ^ = + - / * _ '); every other byte, NUL and 0x80..0xFF included,
// separates words. Nothing here opens files or shows anything.
//
// Large inputs are split on all available cores: each piece yields its new
// words in order of first appearance, and the pieces are merged into the set
// in file order, so the set comes out exactly as one pass over the bytes
// would make it.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdio>

// The most load_word_file reads in one round on the cores this process may
// use; a smaller file is read in one round of its own length. A longer word
// is carried over as many rounds as it spans.
std::size_t word_file_round_size();

// The length of an open file in bytes; the file's position is unchanged.
// -1 when the length cannot be found (a pipe) or does not fit 32 bits.
LONG file_length(std::FILE* file);

// Adds the words of an open file (opened with "rb", at its start) to the word
// set, then rebuilds word_list; closes the file. The file is read in bounded
// reads, a word that crosses from one read to the next being carried over
// whole, so files of any size load and give the words reading them whole
// would give.
// A read error ends the file there: the words of the bytes read before it are
// kept, and nothing beyond those bytes is split. False when memory ran out:
// the load stopped there, and the words added until then are kept and drawn.
bool load_word_file(std::FILE* file);

// Adds the words of buffer[0, length) to the word set in order, then rebuilds
// word_list. buffer[length] must be readable and NUL. Writes NUL over the
// separator that ends each word. False when memory ran out, as above.
bool split_words(char* buffer, std::size_t length);
