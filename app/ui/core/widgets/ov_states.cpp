/*
 * Builds the page stack once and afterwards only switches the current index.
 */
#include "ui/core/widgets/ov_states.h"

#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"

OVStates::OVStates(QWidget *content, std::function<void()> onRetry, QWidget *empty, QWidget *parent)
    : QStackedWidget(parent), _error(new OVError(QString(), std::move(onRetry)))
{
    // The order of these calls sets the indexes that Page names, so a new page has to go last.
    addWidget(new OVLoadingIndicator);
    addWidget(_error);
    addWidget(content);
    if (empty)
        addWidget(empty);
}

void OVStates::showError(const Error &error)
{
    _error->setError(error);
    setCurrentIndex(Failed);
}

#include "moc_ov_states.cpp"
