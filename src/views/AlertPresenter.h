#pragma once

class QMessageBox;
class QString;
class QWidget;

// How the application shows an error and runs an alert. The application uses this one, with
// QMessageBox; tests put in their own to answer alerts without a user.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows the error to the user. True when the user recovered from it; a message box offers
    // no way to, so it answers false.
    virtual bool presentError(QWidget* window, const QString& description);

    // Runs the alert modally; afterwards the alert's clickedButton() is the user's answer.
    virtual void runModal(QMessageBox& alert);

    // Whether a window can reach the user: false without a display (Qt's offscreen or minimal
    // platform), where an alert would wait for an answer nobody can give.
    virtual bool canShowAlerts() const;
};
