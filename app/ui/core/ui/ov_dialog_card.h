#pragma once

#include <QString>

class QFrame;

// The white rounded card of the kit's dialogs with its title in a column
// ("ovDialog", "ovDialogTitle"); the caller adds the rest to the card's
// QVBoxLayout.
QFrame *ovDialogFrame(const QString &title);

// The white rounded card of the kit's dialogs, with its title and wrapped text
// (its head, shownHead) in a column ("ovDialog", "ovDialogTitle", "ovDialogText"); the caller adds
// its buttons to the card's QVBoxLayout.
QFrame *ovDialogCard(const QString &title, const QString &text);
