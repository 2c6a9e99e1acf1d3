#pragma once

#include <QByteArrayView>
#include <QString>

// The one check every PDF passes before the client stores, prints or shows
// it. A reply of 200 may carry a gateway's or a sign-in page, or a PDF cut
// where its connection closed (a body without a length looks whole), and the
// PDF reader repairs what it can of a cut one: neither may stand for the
// document. A whole PDF names itself at its very start and ends with its
// end-of-file marker, after which only line ends and blanks may follow.
bool isWholePdf(QByteArrayView bytes);

// What the user reads of a document that is not whole.
extern const QString kNotWholePdfText;
