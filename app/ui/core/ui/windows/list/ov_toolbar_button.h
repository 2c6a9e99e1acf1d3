#pragma once

#include <QString>

class OVFlowLayout;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QWidget;

// The flat command button of list pages and their editors: a primary-coloured
// icon (by Material icon name) before its text.
QPushButton *ovToolbarButton(const QString &icon, const QString &text, QWidget *parent);

// The row of a page's command buttons, laid out in owner, and one such button
// added at its end.
QHBoxLayout *ovToolbarRow(QWidget *owner);
// The wrapping row of an editor's command buttons: a narrow page puts them on
// further lines instead of widening itself.
OVFlowLayout *ovToolbarFlow(QWidget *owner, int spacing = 4);
QPushButton *ovAddToolbarButton(QLayout *row, const char *icon, const char *text);
