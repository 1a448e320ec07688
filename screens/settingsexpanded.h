#pragma once

#include <QWidget>

class TavikDatabaseInterface;

QT_BEGIN_NAMESPACE
class Ui_SettingsExpanded;
QT_END_NAMESPACE

// The teacher-and-class management panel.
class SettingsExpanded : public QWidget {
    Q_OBJECT

public:
    SettingsExpanded(TavikDatabaseInterface* db, QWidget* parent = nullptr);
    ~SettingsExpanded() override;

    Ui_SettingsExpanded* ui = nullptr;
    // The panel's own dialogs (rename teacher, delete teacher, delete class).
    QWidget* editTeacherNameForm = nullptr;
    QWidget* confirmDeleteTeacherForm = nullptr;
    QWidget* confirmDeleteClassForm = nullptr;
    int teacherId = 1;
    TavikDatabaseInterface* db = nullptr;
};
