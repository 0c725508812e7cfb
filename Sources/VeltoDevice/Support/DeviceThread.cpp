#include "VeltoDevice/Support/DeviceThread.hpp"

#include <pthread.h>

namespace velto {

DeviceThread::DeviceThread() : work_(boost::asio::make_work_guard(context_)) {
    thread_ = std::thread([this] {
        // Named, so that what wakes it can be told apart from the other threads (top -H, /proc).
        pthread_setname_np(pthread_self(), threadName);
        context_.run();
    });
}

DeviceThread::~DeviceThread() {
    stop();
}

void DeviceThread::stop() {
    work_.reset();
    context_.stop();
    if (thread_.joinable())
        thread_.join();
    pool_.join();
}

} // namespace velto
