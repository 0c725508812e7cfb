#pragma once

#include "VeltoDesktop/Desktop/UrlOpening.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velto {

/// Hands pages to another opener and tells `unopened` of each page that no browser took, before the
/// caller's own outcome hears it.
class ReportingUrlOpening final : public UrlOpening {
public:
    ReportingUrlOpening(std::shared_ptr<UrlOpening> opener,
                        std::function<void(const std::string& page)> unopened);

    using UrlOpening::open;
    void open(const boost::urls::url& url, Outcome outcome) override;

private:
    std::shared_ptr<UrlOpening> opener_;
    std::function<void(const std::string&)> unopened_;
};

} // namespace velto
