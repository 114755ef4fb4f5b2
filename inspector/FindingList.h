#pragma once

#include <QListWidget>

// The check's findings, one line each with its severity's icon, as tall as its lines are up to
// about a dozen lines of text (more scroll): a file's few findings never need scrolling inside
// the scrolling overview.
class FindingList : public QListWidget {
    Q_OBJECT

public:
    // Lines of text the list grows to before it scrolls.
    static constexpr int MostLines = 12;

    explicit FindingList(QWidget* parent = nullptr);

protected:
    void updateGeometries() override;

private:
    void fitHeight();
};
