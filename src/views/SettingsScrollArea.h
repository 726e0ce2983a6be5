#pragma once

#include <QScrollArea>

// Where the settings tabs show their panels: as tall as the tallest tab, so switching tabs never
// changes the window's height, and no taller than the room the screen leaves (heightLimit); the
// panels scroll vertically then, rather than the window outgrowing the screen.
class SettingsScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsScrollArea(QWidget* parent = nullptr);

    // The height every tab's content is given (the tallest tab's).
    void setContentHeight(int height);
    int contentHeight() const { return m_contentHeight; }
    // The most the screen allows; unlimited unless set.
    void setHeightLimit(int limit);
    int heightLimit() const { return m_heightLimit; }
    // Whether the content needs more height than the limit leaves.
    bool scrolls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_contentHeight = 0;
    int m_heightLimit = QWIDGETSIZE_MAX;
};
