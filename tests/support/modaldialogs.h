// Answering modal dialogs in tests: while an action runs, every modal dialog
// of type T that it opens is handed to an answer, and rejected when the
// answer left it open.
#ifndef KELVRIX_TESTS_MODALDIALOGS_H
#define KELVRIX_TESTS_MODALDIALOGS_H

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>

namespace testenv {

// The number of dialogs that opened.
template <typename T>
int answerModal(const std::function<void()>& action, const std::function<void(T&)>& answer)
{
    int opened = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // dynamic_cast: some dialogs declare no signals of their own.
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            ++opened;
            answer(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    timer.start();
    action();
    return opened;
}

}  // namespace testenv

#endif
