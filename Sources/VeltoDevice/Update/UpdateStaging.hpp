#pragma once

#include "VeltoDevice/Update/StagedUpdate.hpp"
#include "VeltoDevice/Update/VerifiedUpdate.hpp"

#include <boost/asio/awaitable.hpp>

namespace velto {

/// Turns a verified offer into a staged bundle.
class UpdateStaging {
public:
    virtual ~UpdateStaging() = default;

    /// Throws an UpdateRefusal, a file system error, or the cancellation; a failed attempt leaves no
    /// folder behind.
    virtual boost::asio::awaitable<StagedUpdate> stage(VerifiedUpdate update) = 0;
    /// Removes the staged update's folder off the caller's thread (it can hold a whole bundle) and
    /// returns once it is gone; never fails. A cancelled caller awaits it with throw_if_cancelled off
    /// and still waits for the removal.
    virtual boost::asio::awaitable<void> discard(StagedUpdate staged) = 0;
};

} // namespace velto
