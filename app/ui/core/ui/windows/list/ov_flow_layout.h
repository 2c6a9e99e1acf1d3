#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out left to right at their size hints and wraps onto a
// further line when the width runs out (a command row of buttons).
class OVFlowLayout : public QLayout {
public:
    explicit OVFlowLayout(QWidget *parent = nullptr, int spacing = 4);
    ~OVFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    // The height the items take in rect; places them when apply is set.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _gap;
};
