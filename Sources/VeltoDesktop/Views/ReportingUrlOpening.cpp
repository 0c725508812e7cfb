/*
 * Wraps another opener so that each page no browser took is reported to `unopened` first, and the
 * caller's outcome, when given, hears the result after that.
 */
#include "VeltoDesktop/Views/ReportingUrlOpening.hpp"

namespace velto {

ReportingUrlOpening::ReportingUrlOpening(std::shared_ptr<UrlOpening> opener,
                                         std::function<void(const std::string& page)> unopened)
    : opener_(std::move(opener)), unopened_(std::move(unopened)) {}

void ReportingUrlOpening::open(const boost::urls::url& url, Outcome outcome) {
    // The page is copied into a std::string, so the report still has it after `url` is gone.
    opener_->open(url, [unopened = unopened_, page = std::string(url.buffer()),
                        outcome = std::move(outcome)](bool opened) {
        if (!opened && unopened)
            unopened(page);
        if (outcome)
            outcome(opened);
    });
}

} // namespace velto
