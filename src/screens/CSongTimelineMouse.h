#pragma once

#include "screens/CSongHandler.h"

#include <cstdint>

class CTrack;

// The arranger's mouse: hovering shows hints, cursors and highlights; clicks place and remove
// patterns, move the selection markers, set repeat marks and tempo changes, insert and delete bars,
// select and paste areas; a drag moves an envelope's point. What it changes lives in the handler.
class CSongTimelineMouse
{
public:
    explicit CSongTimelineMouse(CSongHandler& handler) : m_handler(handler) {}
    CSongTimelineMouse(const CSongTimelineMouse&) = delete;
    CSongTimelineMouse& operator=(const CSongTimelineMouse&) = delete;

    void OnLButtonDown(int32_t x, int32_t y);
    void OnRButtonDown(int32_t x, int32_t y);
    void OnLButtonUp(int32_t x, int32_t y);
    void OnMouseMove(int32_t x, int32_t y);
    void OnMouseLeave();
    void OnModifierKeys(int32_t x, int32_t y);

private:
    using Mode = CSongHandler::Mode;
    using HintStrip = CSongHandler::HintStrip;
    using Area = CSongHandler::Area;
    using RepeatHit = CSongHandler::RepeatHit;

    // An envelope under the mouse: where on it, and the nearest point if one is near enough.
    struct EnvelopeHit
    {
        CTrack* track = nullptr;
        int32_t bar = 0;
        int32_t position = 0;
        int32_t value = 0;
        int32_t nearPoint = -1;
    };

    bool FindEnvelope(int32_t x, int32_t y, EnvelopeHit& hit) const;
    void MoveEditing(int32_t x, int32_t y);
    void PressPattern(int32_t x, int32_t y);
    void NewPatternIn(int32_t bar, int32_t track);
    void StartDrag(int32_t x, int32_t y, const EnvelopeHit& hit);
    void Drag(int32_t x, int32_t y);
    bool Paste(bool insert);

    CSongHandler& m_handler;
    // Where the drag of a point began, and the point's value then.
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_dragStart = 0;
    int32_t m_dragValue = 0;
};
