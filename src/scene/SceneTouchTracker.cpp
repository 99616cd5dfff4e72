/*
 * Keeps a TouchS record per finger in m_touchesArray, created on touch-down and found again by
 * finger id. Each touch-down schedules checkIfHitTouch after kTapCheckDelay, and records still
 * unmoved at that point go to the character as taps marked auto touch-up. A move past the squared
 * threshold on the character view turns a record into a stroke. Lifts and cancels set the remove
 * flag, and doTouchesCleanup drops flagged records after each event.
 */
#include "scene/SceneTouchTracker.h"

#include "platform/core/Clock.h"
#include "platform/ui/ImageView.h"
#include "scene/ChirrixViewController.h"

namespace zolto {

SceneTouchTracker::SceneTouchTracker(ChirrixViewController& scene)
    : m_scene(scene)
{
}

TouchSPtr SceneTouchTracker::getTouchByUITouch(int touchId) const
{
    // Returns the first unflagged record with this id. Records the tap check already erased are
    // not found, so their later moves and lifts pass by.
    for (const auto& t : m_touchesArray)
        if (t->origTouch() == touchId && !t->removeFlag())
            return t;
    return nullptr;
}

void SceneTouchTracker::touchesBegan(const std::vector<TouchPoint>& touches)
{
    double now = platform::Clock::shared().now();
    m_lastTouchStartTime = now;
    // Once the list grows past kMaxTouchRecords, it is emptied before the new records are added,
    // so records that were never flagged cannot pile up.
    if (int(m_touchesArray.size()) > ChirrixViewController::kMaxTouchRecords)
        m_touchesArray.clear();
    for (const TouchPoint& touch : touches) {
        auto record = std::make_shared<TouchS>();
        record->setStartTime(now);
        record->setStartPoint(touch.location);
        record->setLastPoint(touch.location);
        record->setOrigTouch(touch.id);
        record->setIsTouchUp(false);
        m_touchesArray.push_back(record);
    }
    // One check per touch-down event; only a pause (which drops every call of the scene) cancels it.
    m_scene.callLater(ChirrixViewController::kTapCheckDelay, [this] { checkIfHitTouch(); });
}

void SceneTouchTracker::checkIfHitTouch()
{
    // While the scene is paused, the check drops every record instead of reporting taps.
    if (m_scene.m_animationsPaused) {
        m_touchesArray.clear();
        return;
    }
    std::vector<TouchSPtr> hits;
    // The walk runs backwards so erasing keeps the remaining indices valid; hits therefore go out
    // newest first. Unless the scene's flag keeps them, tapped records leave the array here.
    for (int i = int(m_touchesArray.size()) - 1; i >= 0; --i) {
        TouchSPtr t = m_touchesArray[i];
        if (t->didMove())
            continue;
        hits.push_back(t);
        if (!m_scene.m_checkIfHitTouchDoesNotRemovesTouches)
            m_touchesArray.erase(m_touchesArray.begin() + i);
    }
    for (const TouchSPtr& t : hits) {
        // This mark lets touchesCancelled know the character already received this touch as a
        // hold.
        t->setIsAutoTouchUp(true);
        m_scene.processTouchWithPoint(t->startPoint(), t);
    }
}

void SceneTouchTracker::touchesMoved(const std::vector<TouchPoint>& touches)
{
    double now = platform::Clock::shared().now();
    const QWidget* characterView = m_scene.myAnimatedView();
    for (const TouchPoint& touch : touches) {
        // Only fingers that went down on the character view can become strokes.
        if (!characterView || touch.view != characterView)
            continue;
        TouchSPtr record = getTouchByUITouch(touch.id);
        if (!record)
            continue;
        // Moves within kTouchMoveIgnoreTime of touch-down neither update the last point nor count
        // toward the threshold.
        if (float(now - record->startTime()) < float(ChirrixViewController::kTouchMoveIgnoreTime))
            continue;
        record->setLastPoint(touch.location);
        // Squared distances are compared, so no square root is needed. Example: from (10,10) to
        // (13,14) gives 9+16=25, which reaches a squared threshold of 25.
        int distance = int(ChirrixViewController::pointDistanceSquared(record->startPoint(), touch.location));
        if (distance >= ChirrixViewController::kTouchMoveThresholdSquared) {
            record->setDidMove(true);
            // During a replay the record is still marked as moved, but the character is not told.
            if (!m_scene.isAnimationsReplayInProgress())
                m_scene.touchesInCharacterMoved(touch, record, touch.location);
        }
    }
    doTouchesCleanup();
}

void SceneTouchTracker::touchesEnded(const std::vector<TouchPoint>& touches)
{
    const QWidget* characterView = m_scene.myAnimatedView();
    for (const TouchPoint& touch : touches) {
        TouchSPtr record = getTouchByUITouch(touch.id);
        if (record)
            record->setIsTouchUp(true);
        // A finger lifted from any other view only gets its touch-up mark; its record stays
        // unflagged.
        if (characterView && touch.view == characterView && record) {
            if (!record->didMove())
                m_scene.processTouch(touch, record);
            else
                m_scene.touchesInCharacterEndedAfterMoved(touch, record, touch.location);
            record->setRemoveFlag(true);
        }
    }
    doTouchesCleanup();
}

void SceneTouchTracker::touchesCancelled(const std::vector<TouchPoint>& touches)
{
    const QWidget* characterView = m_scene.myAnimatedView();
    for (const TouchPoint& touch : touches) {
        if (TouchSPtr record = getTouchByUITouch(touch.id)) {
            record->setIsTouchUp(true);
            // A hold the character already received must also end for it, or whatever the hold
            // started (a looping poke) would never stop.
            if (record->isAutoTouchUp() && !record->didMove() && characterView && touch.view == characterView
                && !m_scene.m_animationsPaused)
                m_scene.processTouchWithPoint(record->lastPoint(), record);
            record->setRemoveFlag(true);
        }
    }
    doTouchesCleanup();
}

void SceneTouchTracker::doTouchesCleanup()
{
    // The walk runs backwards so each erase leaves the indices still to be visited unchanged.
    for (int i = int(m_touchesArray.size()) - 1; i >= 0; --i)
        if (m_touchesArray[i]->removeFlag())
            m_touchesArray.erase(m_touchesArray.begin() + i);
}

}
