#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class Ui_StationAssignmentWizard;
QT_END_NAMESPACE

// The wizard that leads a new class into naming its students.
class StationAssignmentWizard : public QWidget {
    Q_OBJECT

public:
    explicit StationAssignmentWizard(QWidget* parent = nullptr);
    ~StationAssignmentWizard() override;

    Ui_StationAssignmentWizard* ui = nullptr;
};
