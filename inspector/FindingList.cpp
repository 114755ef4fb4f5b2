#include "inspector/FindingList.h"

#include <QScrollBar>
#include <algorithm>

FindingList::FindingList(QWidget* parent)
    : QListWidget(parent) {
    setWordWrap(true);
    setResizeMode(QListView::Adjust);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The lines are laid out anew whenever the width changes; their heights then give the list's.
void FindingList::updateGeometries() {
    QListWidget::updateGeometries();
    fitHeight();
}

void FindingList::fitHeight() {
    // The laid out lines' height, with the margins the view keeps around them.
    const int content =
        contentsSize().height() + 2 * spacing() + viewportMargins().top() + viewportMargins().bottom();
    const int most = MostLines * fontMetrics().lineSpacing();
    const int height = std::min(std::max(content, fontMetrics().lineSpacing()), most) + 2 * frameWidth();
    if (height != this->height())
        setFixedHeight(height);
}
