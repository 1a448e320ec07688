#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_GroupPresetRecallForm;
QT_END_NAMESPACE

// The popup that recalls a group preset or groups the room automatically.
class GroupPresetRecallForm : public QWidget {
    Q_OBJECT

public:
    explicit GroupPresetRecallForm(QWidget* parent = nullptr);
    ~GroupPresetRecallForm() override;

    Ui_GroupPresetRecallForm* ui = nullptr;
};
