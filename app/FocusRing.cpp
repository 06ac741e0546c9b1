// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// The frame itself: a child laid over the focused control, letting every click through.
class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("FocusRing"));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
        pen.setWidth(kWidth);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(kWidth / 2, kWidth / 2, -kWidth / 2 - 1, -kWidth / 2 - 1));
    }

private:
    static constexpr int kWidth = 2;
};

// Moves the ring onto each control of the window that takes the focus, and keeps it the
// control's size.
class RingKeeper : public QObject {
public:
    explicit RingKeeper(QWidget* window) : QObject(window), window_(window) {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget* /*old*/, QWidget* now) { follow(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_ && ring_ != nullptr && event->type() == QEvent::Resize) {
            ring_->setGeometry(target_->rect());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QWidget* now) {
        if (target_ != nullptr) {
            target_->removeEventFilter(this);
        }
        if (now == nullptr || !window_->isAncestorOf(now) || now->window() != window_) {
            target_ = nullptr;
            if (ring_ != nullptr) {
                ring_->hide();
            }
            return;
        }
        if (ring_ == nullptr) {
            // Gone with a control it lay over.
            ring_ = new Ring(now);
        }
        target_ = now;
        ring_->setParent(now);
        ring_->setGeometry(now->rect());
        ring_->raise();
        ring_->show();
        now->installEventFilter(this);
    }

    QWidget* window_;
    QPointer<QWidget> target_;
    QPointer<Ring> ring_;
};

} // namespace

void ShowFocusRing(QWidget* window) {
    new RingKeeper(window);
}
