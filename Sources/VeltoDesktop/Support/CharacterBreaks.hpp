#pragma once

#include <unicode/brkiter.h>

namespace velto {

/// The root locale's break iterator between user-perceived characters, made once per thread and kept:
/// making one sets up ICU's rules, which costs more than the short names it walks, and a panel of ten
/// organizations walks several names each time a row changes. Null when ICU cannot make it. Its text
/// is whatever the last caller on the thread set: set one before each use.
icu::BreakIterator* characterBreaks();

} // namespace velto
