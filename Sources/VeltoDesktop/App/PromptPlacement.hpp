#pragma once

#include "VeltoDesktop/Model/EnrollmentPrompt.hpp"

#include <QObject>
#include <memory>
#include <optional>

namespace velto {

class AppModel;
class EnrollmentModel;
class EnrollmentPromptPresenter;
class OrganizationsModel;
class SingleShotTimer;

/// Which window shows the enrollment prompt: the setup window while no organization is listed, so that
/// a first enrollment is confirmed inside setup, else the enrollment window. The outcome of a spend
/// goes where its proposal was shown: after a first enrollment the joined organization is listed, yet
/// its outcome belongs to setup. Only that window shows the prompt and only its closing drops it, so a
/// link is asked about once. Every window reads the prompt through this, once it has placed it.
/// Main thread.
class PromptPlacement final : public QObject {
    Q_OBJECT

public:
    enum class Window { enrollment, setup };

    /// What the application is doing when the prompt changes or is presented.
    struct Situation {
        /// An approved proposal's codes are being spent: the prompt shows their outcome.
        bool isSpending = false;
        bool hasOrganizations = false;
    };

    /// The window for the prompt in this situation, given the window it is in now, which a spend's
    /// outcome keeps.
    static Window place(Situation situation, Window current);

    PromptPlacement(EnrollmentModel& enrollment, const OrganizationsModel& organizations,
                    QObject* parent = nullptr);

    Window window() const { return window_; }
    /// The model's prompt where `window` shows it; none elsewhere.
    const std::optional<EnrollmentPrompt>& prompt(Window window) const;
    /// `window` closed: the prompt goes if it was shown there, unless a proposal is being spent.
    void closed(Window window);

    /// The enrollment window's presenter: it shows the prompt as this places it, reads each change once
    /// (after this has placed it), and its window's closing comes here.
    std::unique_ptr<EnrollmentPromptPresenter>
    enrollmentPresenter(AppModel& model, std::unique_ptr<SingleShotTimer> hold = nullptr);

Q_SIGNALS:
    /// What a window shows of the prompt changed: the prompt, or the window it is in.
    void changed();
    /// The prompt is to be seen: its window comes forward.
    void presented(Window window);

private:
    /// Places the prompt anew; whether its window changed.
    bool follow();

    EnrollmentModel& enrollment_;
    const OrganizationsModel& organizations_;
    Window window_ = Window::enrollment;
};

} // namespace velto
