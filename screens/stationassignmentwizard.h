#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_StationAssignmentWizard;
QT_END_NAMESPACE

// The wizard that leads a new class into naming its students: Next starts the
// main window's station assignment, Exit keeps the default names.
class StationAssignmentWizard : public QWidget {
    Q_OBJECT

public:
    explicit StationAssignmentWizard(QWidget* parent = nullptr);
    ~StationAssignmentWizard() override;

    Ui_StationAssignmentWizard* ui = nullptr;

private slots:
    void on_exitWizardButton_clicked();
    void on_stationAssignmentModeButton_clicked();
};
