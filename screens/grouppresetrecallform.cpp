#include "screens/grouppresetrecallform.h"

#include "ui_grouppresetrecallform.h"

GroupPresetRecallForm::GroupPresetRecallForm(QWidget* parent)
    : QWidget(parent), ui(new Ui_GroupPresetRecallForm)
{
    ui->setupUi(this);
}

GroupPresetRecallForm::~GroupPresetRecallForm()
{
    delete ui;
}
