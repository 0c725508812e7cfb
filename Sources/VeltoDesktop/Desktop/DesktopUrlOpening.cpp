/*
 * Starts one opener process for each http or https page and tells the caller through a shared
 * Report, which passes on only the first of three events: the opener's exit, its failure to start,
 * or the end of the grace period. Each process is a child of openers_ and deletes itself once it
 * has exited or failed to start, so running() counts those still there. The destructor cuts each
 * opener's connections before killing it, so no Outcome is called from there.
 */
#include "VeltoDesktop/Desktop/DesktopUrlOpening.hpp"

#include "VeltoDesktop/Support/AppLog.hpp"

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <unistd.h>

namespace velto {

namespace {

/// Tells the outcome once, whichever of exit, failure to start or the grace period comes first.
struct Report {
    // May be empty; only the error line is written then.
    UrlOpening::Outcome outcome;
    bool told = false;

    // The three handlers share one Report, and told makes every call after the first do nothing.
    // For example, with a 5 s grace the timeout reports opened; if the opener then exits with code
    // 1 at 8 s, no error is logged and the outcome is not called again.
    void operator()(bool opened) {
        if (told)
            return;
        told = true;
        if (!opened)
            appLog().error("could not open a page in the browser");
        if (outcome)
            outcome(opened);
    }
};

} // namespace

DesktopUrlOpening::DesktopUrlOpening(QString program, std::chrono::milliseconds grace,
                                     std::optional<Environment> environment)
    : program_(std::move(program)), grace_(grace), environment_(std::move(environment)),
      openers_(std::make_unique<QObject>()) {}

// kill is followed by waitForFinished, which blocks until each opener has gone.
DesktopUrlOpening::~DesktopUrlOpening() {
    // Stopping an opener must not tell a caller that may be gone already.
    for (auto* process : openers_->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
}

void DesktopUrlOpening::open(const boost::urls::url& url, Outcome outcome) {
    // The Report is made before the scheme check, so a refused scheme is logged like any other
    // failure.
    auto report = std::make_shared<Report>(Report{std::move(outcome)});
    const auto scheme = url.scheme_id();
    // Any other scheme is reported as not opened at once, and no process is made.
    if (scheme != boost::urls::scheme::https && scheme != boost::urls::scheme::http) {
        (*report)(false);
        return;
    }
    // Parented to openers_, so running() and the destructor find it among its direct children.
    auto* process = new QProcess(openers_.get());
    process->setProgram(program_);
    // The address is one argument: no shell ever reads it.
    const auto& text = url.buffer();
    process->setArguments({QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))});
    if (environment_) {
        // Starts empty: only the given variables reach the opener, none of this process's.
        QProcessEnvironment given;
        for (const auto& [name, value] : *environment_)
            given.insert(QString::fromStdString(name), QString::fromStdString(value));
        process->setProcessEnvironment(given);
    }
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A browser the opener starts must not share our session: a Ctrl-C or hang-up of ours is not its.
    process->setChildProcessModifier([] { ::setsid(); });

    // Exit code 0 with a normal exit counts as opened. The process is deleted later, not inside
    // its own signal.
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         (*report)(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         // Only a failure to start ends here, since finished does not follow it;
                         // other errors are left to finished.
                         if (error != QProcess::FailedToStart)
                             return;
                         (*report)(false);
                         process->deleteLater();
                     });
    // A child of the process, so it goes with it; with the process as context, no timeout comes
    // once the process is gone.
    auto* graceTimer = new QTimer(process);
    graceTimer->setSingleShot(true);
    QObject::connect(graceTimer, &QTimer::timeout, process, [report] { (*report)(true); });
    graceTimer->start(grace_);
    // Started only after every connection is made, so a failure to start reaches its handler.
    // NotOpen opens no channel for reading or writing.
    process->start(QIODevice::NotOpen);
}

std::size_t DesktopUrlOpening::running() const {
    return static_cast<std::size_t>(openers_->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size());
}

} // namespace velto
