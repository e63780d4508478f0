#pragma once

#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicalProducer.h"
#include "toolkit/COptionBehaviour.h"
#include "toolkit/CScrollSkin.h"
#include "toolkit/GraphicColour.h"

#include <QTimer>
#include <string>

// A skinned value control: the value's text centred between a left and a right arrow key on a
// track of tiles, over a background cut from a sheet. The arrows step the value by one with
// wrap-around and repeat, faster and faster, while held. Each step posts a CValueChangedEvent to
// the parent, which reads the value with GetValue when it handles it. The kinds of value (numbers,
// choices of a list) derive from it.
class CGraphicOption : public CGraphicalProducer, private COptionBehaviour::Host
{
    Q_OBJECT

public:
    struct Style
    {
        std::string fontName = "Verdana";
        int32_t fontSize = 11;
        bool supersample = false;
        GraphicColour textColour = 0;
        // Added to the text's top, which otherwise sits a font height above the bottom edge.
        int32_t textOffset = -2;
        std::string skinName = "Scroll";
    };

    // Throws CResourceException when the scheme descriptor is missing or damaged.
    CGraphicOption(QWidget* parent, int32_t id, const QRect& rect, const CGraphicImage& backgroundSheet,
                   const QPoint& backgroundAt, const Style& style, bool visible);

    int32_t GetValue() const noexcept { return m_behaviour.GetValue(); }
    // Stored as given and not redrawn; with notify the change is posted as if the user made it.
    void SetValue(int32_t value, bool notify);

    int32_t MinValue() const override = 0;
    int32_t MaxValue() const override = 0;
    virtual std::string ValueText(int32_t value) const = 0;

    const COptionBehaviour& Behaviour() const noexcept { return m_behaviour; }
    // The whole text of the value shown when it is too long for the room between the arrows and
    // so is drawn cut; empty when it is shown whole.
    std::string GetCutText() const;

    // Moves the value into range first, as painting does.
    void DrawInto(CGraphicImage& canvas, int32_t x, int32_t y) override;
    void CancelMode() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool TakesWheel() const override { return true; }
    void WheelTurned(const CWheelAccumulator::Turn& turn) override;

private:
    void TakeCapture() override;
    void ReleaseCapture() override;
    void StartTimer(int32_t periodMs) override;
    void StopTimer() override;
    void RedrawText() override;
    void RedrawArrow(COptionBehaviour::Arrow arrow) override;
    void ValueStepped() override;

    void Press(const QPoint& point);
    void DrawArrow(CGraphicImage& canvas, COptionBehaviour::Arrow arrow) const;
    // The room for the value's text: between the arrows, a pixel clear of each.
    int32_t TextRoom() const;

    CScrollSkin m_skin;
    CGraphicFont m_font;
    GraphicColour m_textColour;
    int32_t m_textOffset;
    CGraphicImage m_background;
    COptionBehaviour m_behaviour;
    QTimer m_timer;
};
