/*
 * Makes and keeps each thread's root-locale character break iterator.
 */
#include "VeltoDesktop/Support/CharacterBreaks.hpp"

#include <unicode/locid.h>

#include <memory>

namespace velto {

icu::BreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed status keeps null for that thread, and the lambda runs once per thread, so it
        // is not retried.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return breaks.get();
}

} // namespace velto
