/*
 * One "app" logger, made on first call and kept for the process.
 */
#include "VeltoDesktop/Support/AppLog.hpp"

namespace velto {

const Logger& appLog() {
    static const Logger logger("app");
    return logger;
}

} // namespace velto
