// The composed dialog's Start button, found as a user finds it: by its text.
#pragma once

#include <QDialog>
#include <QPushButton>

namespace testing_support {

inline QPushButton* StartOf(const QDialog& dlg) {
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        if (button->text() == "START") return button;
    }
    return nullptr;
}

}  // namespace testing_support
