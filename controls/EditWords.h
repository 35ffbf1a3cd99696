#pragma once
// Word boundaries of the one-line editor. Separators are the codes 0-47, 58-64, 91-96 and
// 123-127; a character from 128 to 255 is judged after conversion to the default ANSI code page
// (one the page cannot hold becomes "?", a separator); from 256 on, every character is a letter.
#include <cstdint>
#include <string_view>

bool IsWordSeparator(char16_t C);
// Left from P: separators skipped, then the word: the start of the word.
int32_t WordLeft(std::u16string_view Text, int32_t P);
// Right from P: separators, the word, separators: the start of the next word or the length.
int32_t WordRight(std::u16string_view Text, int32_t P);
