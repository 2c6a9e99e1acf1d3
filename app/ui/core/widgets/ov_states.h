#pragma once

#include "utils/result.h"

#include <QStackedWidget>

#include <functional>

class OVError;

// The body of a page that loads: a loading ring, the error view with its
// retry, the content, and an optional empty page, one shown at a time. The
// pages keep the indexes of Page, so a caller may read currentIndex().
class OVStates : public QStackedWidget {
    Q_OBJECT
public:
    enum Page { Loading = 0, Failed = 1, Content = 2, Empty = 3 };

    OVStates(QWidget *content, std::function<void()> onRetry, QWidget *empty = nullptr, QWidget *parent = nullptr);

    OVError *errorView() const { return _error; }
    void showLoading() { setCurrentIndex(Loading); }
    void showError(const Error &error);
    void showContent() { setCurrentIndex(Content); }
    // The empty page; the content where there is none.
    void showEmpty() { setCurrentIndex(count() > Empty ? Empty : Content); }

private:
    OVError *_error;
};
