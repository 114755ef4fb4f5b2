#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A row of vertical bars, one pixel column per bar. The control keeps no list of values: every
// write of BarValue draws one column, at BarIndex, into an off-screen image, and painting
// copies that image to the screen. Columns stay until they are drawn over; nothing clears them.
//
// Colours are 32-bit values laid out as 0x00BBGGRR (black 0, red 255).
class TBars : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int BarIndex READ BarIndex WRITE setBarIndex)
    Q_PROPERTY(int BarValue READ BarValue WRITE setBarValue)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString VersionDate READ VersionDate WRITE setVersionDate)

public:
    static constexpr uint Black = 0x000000;
    static constexpr uint Red = 0x0000FF;

    explicit TBars(QWidget* parent = nullptr);

    // The pixel column the next BarValue write draws. A write past the right edge is pulled
    // back to the last column when the next bar is drawn, and stays there.
    int BarIndex() const { return barIndex_; }
    void setBarIndex(int index) { barIndex_ = index; }

    // The last value written. Writing draws a bar that many pixels high (at most Height - 1,
    // so the top row stays clear) standing on the bottom edge; 0 or less clears the column.
    int BarValue() const { return barValue_; }
    void setBarValue(int value);

    // The colour above the bars, and of new area when the control grows.
    uint BackColor() const { return backColor_; }
    void setBackColor(uint color) { backColor_ = color; }

    uint ForeColor() const { return foreColor_; }
    void setForeColor(uint color) { foreColor_ = color; }

    // A free text the control only stores.
    QString VersionDate() const { return versionDate_; }
    void setVersionDate(const QString& text) { versionDate_ = text; }

    // Paints at once rather than at the event loop's next turn, so that a caller drawing bars
    // in a long loop sees each one on screen before it goes on.
    void Paint() { repaint(); }

    // The off-screen picture as it stands.
    const QImage& image() const { return image_; }

    QSize sizeHint() const override { return {200, 50}; }

signals:
    // Sent after every paint, with the control itself.
    void OnPaint(TBars* sender);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitImageToSize();
    void fillColumn(int x, int fromRow, int toRow, uint color);

    int barIndex_ = 0;
    int barValue_ = 0;
    QImage image_;
    QString versionDate_ = QStringLiteral("06.04.99 23:00");
    uint backColor_ = Black;
    uint foreColor_ = Red;
};
