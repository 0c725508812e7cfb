/*
 * Tells cancellation apart from failure and describes errors held as exception_ptr. It does both
 * by rethrowing the error and catching it by type. `throwCancellation` raises the same boost
 * system_error with operation_aborted that `isCancellation` looks for.
 */
#include "VeltoDevice/Support/Exceptions.hpp"

#include "VeltoDevice/Support/Error.hpp"
#include "VeltoDevice/Support/OutsideText.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace velto {

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& failure) {
        // Any other system_error code counts as a failure, not a stop.
        return failure.code() == boost::asio::error::operation_aborted;
    } catch (...) {
        return false;
    }
}

void throwCancellation() {
    throw boost::system::system_error(boost::asio::error::operation_aborted);
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        // The first matching handler wins, so our `Error` type is tried before the generic
        // `std::exception` text.
        return failure.description();
    } catch (const std::exception& failure) {
        // Words of another library or of the system: quoted, as our sentences quote outside text.
        return OutsideText::quoted(failure.what());
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace velto
