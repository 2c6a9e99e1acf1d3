#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The flat command button of list pages and their editors: a primary-coloured
// icon (by Material icon name) before its text.
QPushButton *ovToolbarButton(const QString &icon, const QString &text, QWidget *parent);
