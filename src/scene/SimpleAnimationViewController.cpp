/*
 * Drives an animated character screen. A root view turns mouse and touch input into touch calls, a
 * list of touch records tells taps from drags, and a delayed app loop plays random idle animations
 * when nothing else is playing. view() builds the root view on first use and runs viewDidLoad,
 * which loads the animations once; initViews builds the animated image view, registers the
 * notification observers and creates the audio player. All character-specific behaviour goes
 * through the *Character* hooks. The application-state handlers share the pause flags with
 * pauseAnimations and resumeAnimations, and remember whether the screen was paused before the app
 * went inactive, so it comes back in that same state.
 */
#include "scene/SimpleAnimationViewController.h"

#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Random.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "scene/ChirrixViewController.h"
#include "voice/AQPlayer.h"
#include "voice/AQSoundPlayer.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include <map>

namespace zolto {

namespace {

const QString kOutletBackgroundImage = QStringLiteral("backgroundImage");

double now()
{
    return platform::Clock::shared().now();
}

// Squared distance, so it can be compared with a squared threshold without a square root: from
// (0,0) to (6,8) it gives 100.
double distanceSquared(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// The root view: turns its mouse (finger 0) and touch events (fingers 1 and up) into the screen's
// touch calls. A touch's view is the widget it went down on, kept until it lifts.
class SimpleAnimationRootView final : public QWidget {
public:
    explicit SimpleAnimationRootView(SimpleAnimationViewController* screen)
        : m_screen(screen)
    {
        setAttribute(Qt::WA_AcceptTouchEvents);
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            touch(static_cast<QTouchEvent*>(event));
            return true;
        // A cancel reports every finger still tracked, the mouse's finger 0 included, with an
        // empty location, and then forgets them all.
        case QEvent::TouchCancel: {
            std::vector<TouchPoint> cancelled;
            for (auto& [id, view] : m_views)
                cancelled.push_back({ id, {}, view });
            m_views.clear();
            m_screen->touchesCancelled(cancelled);
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { mouse(e, Phase::Began); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, Phase::Moved); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, Phase::Ended); }

private:
    enum class Phase { Began, Moved, Ended };

    QWidget* viewAt(QPointF location)
    {
        // childAt finds the deepest child widget under the point; a point with no child belongs to
        // the root view itself.
        QWidget* hit = childAt(location.toPoint());
        return hit ? hit : this;
    }

    TouchPoint point(int id, QPointF location, Phase phase)
    {
        // The view is taken only when the touch goes down and is reused for its moves and its end.
        // So touch.view stays the widget it went down on even after the finger leaves it, and the
        // entry is erased once the touch ends.
        if (phase == Phase::Began)
            m_views[id] = viewAt(location);
        TouchPoint touch { id, location, m_views[id] };
        if (phase == Phase::Ended)
            m_views.erase(id);
        return touch;
    }

    void mouse(QMouseEvent* e, Phase phase)
    {
        // Mouse events made from touches are skipped, because the touch events already report
        // those fingers. Only the left button can press; moves carry NoButton, which sorts below
        // LeftButton, so they pass.
        if (e->source() != Qt::MouseEventNotSynthesized || e->button() > Qt::LeftButton)
            return;
        if ((phase == Phase::Began) == (m_views.count(0) > 0))
            return; // a second press, or a move or release without a press
        const std::vector<TouchPoint> touches { point(0, e->position(), phase) };
        if (phase == Phase::Began)
            m_screen->touchesBegan(touches);
        else if (phase == Phase::Moved)
            m_screen->touchesMoved(touches);
        else
            m_screen->touchesEnded(touches);
    }

    void touch(QTouchEvent* e)
    {
        std::vector<TouchPoint> began, moved, ended;
        for (const QEventPoint& p : e->points()) {
            // Touch ids are shifted by one so they never clash with the mouse's finger 0.
            // Stationary points are not reported.
            const int id = p.id() + 1;
            if (p.state() == QEventPoint::Pressed)
                began.push_back(point(id, p.position(), Phase::Began));
            else if (p.state() == QEventPoint::Updated)
                moved.push_back(point(id, p.position(), Phase::Moved));
            else if (p.state() == QEventPoint::Released)
                ended.push_back(point(id, p.position(), Phase::Ended));
        }
        // One event can carry all three kinds; they go out in the order began, moved, ended, so a
        // finger that starts in this event is recorded before its own moves are looked up.
        if (!began.empty())
            m_screen->touchesBegan(began);
        if (!moved.empty())
            m_screen->touchesMoved(moved);
        if (!ended.empty())
            m_screen->touchesEnded(ended);
        e->accept();
    }

    SimpleAnimationViewController* m_screen;
    // QPointer, so a widget deleted during a touch reads as null instead of dangling.
    std::map<int, QPointer<QWidget>> m_views;
};

}

SimpleAnimationViewController::SimpleAnimationViewController() = default;

SimpleAnimationViewController::SimpleAnimationViewController(const QString& nibName, Delegate* delegate)
    : m_nibName(nibName)
    , m_delegate(delegate)
{
}

SimpleAnimationViewController::~SimpleAnimationViewController()
{
    // Observers and delayed calls are dropped first, so no notification or timer can reach the
    // object while it is being torn down. Animations lose their delegate only when it is still
    // this screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    cancelDelayedCalls();
    viewDealloc();
    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    for (const auto& animation : m_animations)
        if (animation && animation->delegate() == this)
            animation->setDelegate(nullptr);
    if (m_currAnimation && m_currAnimation->delegate() == this)
        m_currAnimation->setDelegate(nullptr);
    m_audioController.reset();
    m_view.reset();
}

QWidget* SimpleAnimationViewController::view()
{
    // The root view is built once. A layout resource named by m_nibName may supply the background
    // image outlet, and a plain image view stands in when it does not. viewDidLoad runs once for
    // each time the view is built.
    if (!m_view) {
        m_view = std::make_unique<SimpleAnimationRootView>(this);
        m_view->resize(platform::Device::screenSize());
        if (!m_nibName.isEmpty()) {
            if (auto layout = platform::LayoutLoader::loadResource(m_nibName, m_view.get()))
                m_backgroundImage = layout->outletAs<platform::ImageView>(kOutletBackgroundImage);
        }
        if (!m_backgroundImage)
            m_backgroundImage = new platform::ImageView(m_view.get());
        viewDidLoad();
    }
    return m_view.get();
}

void SimpleAnimationViewController::viewDidLoad()
{
    if (!m_view) {
        view(); // makes the view, which runs this again
        return;
    }
    // The random-delay settings are set back to their constants on every load.
    m_randomAnimationDelay = kRandomAnimationDelay;
    m_randomAnimationDelayAddedTime = kRandomAnimationDelayAddedTime;
    m_randomAnimationDelayVariableTime = kRandomAnimationDelayVariableTime;
    m_touchesArray.reserve(kTouchesCapacity);
    loadAnimations();
    // initViews runs here only when m_didViewUnload is set, which viewDealloc does.
    if (m_didViewUnload)
        initViews();
}

void SimpleAnimationViewController::loadAnimations()
{
    // Animations are loaded and given this screen as delegate only once per object. The background
    // image and the idle timer are reset on every call.
    if (!m_animationsLoaded) {
        m_animationsLoaded = true;
        m_animations.reserve(kAnimationsCapacity);
        loadCharacterAnimations();
        for (const auto& animation : m_animations)
            if (animation)
                animation->setDelegate(this);
        setStartImage();
    }
    if (m_backgroundImage)
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    resetIdleAnimationTimer(false);
}

void SimpleAnimationViewController::initViews()
{
    // A non-null animated view means the views are already built, so a second call does nothing.
    if (m_myAnimatedView)
        return;
    initCharacterViews();
    // On a rebuild the animations are paused first, so the rebuilt views start from a stopped
    // state; they are resumed at the end.
    if (m_viewsBuiltOnce)
        pauseAnimations();
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.0f, 0.3f, 0.0f, 1.0f));
    root->setPalette(palette);

    auto* animatedView = new platform::ImageView(root);
    // The frame size is fixed: 768×1024 on a tablet, 320×480 otherwise.
    animatedView->setGeometry(QRect(QPoint(0, 0), platform::Device::isTablet() ? QSize(768, 1024) : QSize(320, 480)));
    // Its mouse and touch events pass on to the root view, which follows every touch.
    animatedView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    animatedView->setImage(SoundAnimation::animationStartImage());
    m_myAnimatedView = animatedView;
    observeNotifications();
    resumeAnimations();
    m_audioController = std::make_unique<AQSoundPlayer>();
    // Lowered behind the root's other children, so any controls laid over the screen stay on top
    // of the character.
    animatedView->lower();
    animatedView->show();
    // The background image is removed once the animated view has taken over the start image.
    if (m_backgroundImage)
        delete m_backgroundImage.data();
    m_didViewUnload = false;
    m_viewsBuiltOnce = true;
    resumeAnimations();
}

void SimpleAnimationViewController::observeNotifications()
{
    // The guard registers the observers only once per object, even when initViews runs again after
    // an unload.
    if (m_observing)
        return;
    m_observing = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The player posts its start on the main thread.
    center.addObserver(this, QString::fromLatin1(AQPlayer::kPlaybackQueueStartedNotification),
        [this](const platform::Notification& n) {
            playbackQueueStarted(n.userInfo.value(QString::fromLatin1(AQPlayer::kDateKey)).toDouble());
        });
    center.addObserver(this, ChirrixViewController::kApplicationDidBecomeActiveNotification,
        [this](const platform::Notification&) { applicationDidBecomeActive(); });
    center.addObserver(this, ChirrixViewController::kApplicationWillResignActiveNotification,
        [this](const platform::Notification&) { applicationWillResignActive(); });
    center.addObserver(this, ChirrixViewController::kApplicationWillTerminateNotification,
        [this](const platform::Notification&) { applicationWillTerminateNotification(); });
}

void SimpleAnimationViewController::viewDidAppear()
{
    m_isViewControllerVisible = true;
}

void SimpleAnimationViewController::viewWillDisappear()
{
    m_isDisappearing = true;
}

void SimpleAnimationViewController::viewDidDisappear()
{
    m_isViewControllerVisible = false;
    m_isDisappearing = false;
}

void SimpleAnimationViewController::viewDidUnload()
{
    viewDealloc();
}

void SimpleAnimationViewController::viewDealloc()
{
    m_didViewUnload = true;
    if (m_backgroundImage)
        delete m_backgroundImage.data();
    m_touchesArray.clear();
    if (m_myAnimatedView)
        delete m_myAnimatedView.data();
}

// ---- animations ----

bool SimpleAnimationViewController::canPlayAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    return m_audioController && canPlayCharacterAnimation(animation);
}

void SimpleAnimationViewController::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // The character hook may return a different animation from the one asked for, or none. The
    // order is: stop the audio, pause the old animation, make the new one current, maybe restart
    // the idle timer, then play it into the animated view.
    if (!canPlayAnimation(animation))
        return;
    std::shared_ptr<SoundAnimation> playing = playCharacterAnimation(animation);
    if (!playing)
        return;
    stopPlayingAudio();
    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    m_currAnimation = playing;
    if (shouldResetIdleAnimationTimer(playing))
        resetIdleAnimationTimer(false);
    playing->setDelegate(this);
    playing->play(m_myAnimatedView);
}

bool SimpleAnimationViewController::resetIdleAnimationTimer(bool check)
{
    // elapsed is measured against the old start before any reset. With check set, the call only
    // reports; without it, it restarts the clock and draws a new interval of added time plus a
    // random share of the variable time. For example, an added time of 5 and a variable time of 10
    // give an interval from 5 to 14.
    const double t = now();
    const bool elapsed = t - m_idleAnimTime > double(m_idleNextInterval);
    if (!check) {
        m_idleAnimTime = t;
        m_idleNextInterval = m_randomAnimationDelayAddedTime
            + int(platform::Random::next() % std::uint32_t(m_randomAnimationDelayVariableTime));
    }
    return elapsed;
}

void SimpleAnimationViewController::scheduleAppLoop()
{
    // Any pending loop call is cancelled first, so at most one stays scheduled; its id is cleared
    // when it fires.
    if (m_appLoopCall)
        platform::RunLoop::main().cancel(m_appLoopCall);
    m_appLoopCall = callLater(m_randomAnimationDelay, [this] {
        m_appLoopCall = 0;
        appLoop();
    });
}

bool SimpleAnimationViewController::isAppLoopScheduled() const
{
    return m_appLoopCall && platform::RunLoop::main().isScheduled(m_appLoopCall);
}

void SimpleAnimationViewController::appLoop()
{
    // The loop does not reschedule itself: animationDidFinish schedules the next run. It plays a
    // random animation only when nothing is current or the current animation is paused.
    if (m_animationsPaused || (m_audioController && m_audioController->isPlaying()))
        return;
    if (!m_currAnimation || m_currAnimation->animationPaused())
        playRandomAnimation();
}

void SimpleAnimationViewController::playRandomAnimation()
{
    playCharacterRandomAnimation(resetIdleAnimationTimer(true));
}

void SimpleAnimationViewController::animationDidFinish(SoundAnimation* animation)
{
    // This acts only while a current animation exists and reports itself paused. After
    // pauseAnimations has dropped the current animation, a finish is ignored and no loop is
    // scheduled.
    if (!m_currAnimation || !m_currAnimation->animationPaused())
        return;
    const bool showIdle = characterAnimationDidFinish(animation);
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    scheduleAppLoop();
    if (showIdle && m_myAnimatedView)
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
}

void SimpleAnimationViewController::animationPlaySound(const QString& path)
{
    if (m_audioController)
        m_audioController->playSoundFromFile(path);
}

void SimpleAnimationViewController::stopPlayingAudio()
{
    if (m_audioController)
        m_audioController->stopPlayQueue();
}

void SimpleAnimationViewController::playbackQueueStarted(double date)
{
    if (m_currAnimation && m_currAnimation->waitingForSoundSync())
        m_currAnimation->doSoundSyncWithTimeInterval(date);
}

void SimpleAnimationViewController::pauseAnimations()
{
    m_animationsPaused = true;
    stopPlayingAudio();
    // Every loop of the screen is a delayed call of its own: dropping them all stops the loops.
    cancelDelayedCalls();
    // The cancel above has already dropped the loop call, so its id is cleared. Dropping the
    // current animation lets the first appLoop after a resume pick a random one.
    m_appLoopCall = 0;
    m_touchesArray.clear();
    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    m_currAnimation.reset();
    pauseCharacterAnimations();
}

void SimpleAnimationViewController::resumeAnimations()
{
    // While the app is inactive, a resume only clears the saved flag. Example: the screen was
    // paused when the app went inactive, and a resume arrives meanwhile. The flag becomes false,
    // so applicationDidBecomeActive resumes the screen.
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    m_animationsPaused = false;
    appLoop();
    resumeCharacterAnimations();
}

// ---- application state ----

void SimpleAnimationViewController::applicationWillResignActive()
{
    // The state is saved before pauseAnimations sets the paused flag, so it records what the user
    // had.
    m_animationsPausedBeforeSleep = m_animationsPaused;
    m_didAppResignActive = true;
    pauseAnimations();
}

void SimpleAnimationViewController::applicationDidBecomeActive()
{
    m_didAppResignActive = false;
    if (!m_animationsPausedBeforeSleep)
        resumeAnimations();
}

void SimpleAnimationViewController::applicationWillTerminateNotification()
{
    pauseAnimations();
    applicationWillTerminate();
}

// ---- touches ----

TouchSPtr SimpleAnimationViewController::getTouchByUITouch(int touchId) const
{
    // Records flagged for removal are skipped, so a finished touch waiting for cleanup cannot be
    // matched.
    for (const TouchSPtr& t : m_touchesArray)
        if (t->origTouch() == touchId && !t->removeFlag())
            return t;
    return nullptr;
}

void SimpleAnimationViewController::touchesBegan(const std::vector<TouchPoint>& touches)
{
    const double t = now();
    // Every touch gets a record, whatever view it went down on; moves and ends filter by view
    // later.
    for (const TouchPoint& touch : touches) {
        auto record = std::make_shared<TouchS>();
        record->setStartTime(t);
        record->setStartPoint(touch.location);
        record->setLastPoint(touch.location);
        record->setOrigTouch(touch.id);
        m_touchesArray.push_back(record);
    }
}

void SimpleAnimationViewController::touchesMoved(const std::vector<TouchPoint>& touches)
{
    const double t = now();
    for (const TouchPoint& touch : touches) {
        // Only touches that went down on the animated view count. A move counts only after
        // kTouchMoveIgnoreTime has passed since the start and once the squared distance, truncated
        // to int, is above kTouchMoveThresholdSquared.
        if (!m_myAnimatedView || touch.view != m_myAnimatedView)
            continue;
        TouchSPtr record = getTouchByUITouch(touch.id);
        if (!record || t - record->startTime() < kTouchMoveIgnoreTime)
            continue;
        if (int(distanceSquared(record->startPoint(), touch.location)) > kTouchMoveThresholdSquared) {
            record->setDidMove(true);
            touchesInCharacterMoved(touch, record, touch.location);
        }
    }
    doTouchesCleanup();
}

void SimpleAnimationViewController::touchesEnded(const std::vector<TouchPoint>& touches)
{
    for (const TouchPoint& touch : touches) {
        TouchSPtr record = getTouchByUITouch(touch.id);
        if (!record)
            continue;
        // A touch that never moved counts as a tap; one that moved ends the drag instead. The
        // record is flagged for removal whatever view the touch ended on.
        if (m_myAnimatedView && touch.view == m_myAnimatedView) {
            if (record->didMove())
                touchesInCharacterEndedAfterMoved(touch, record, touch.location);
            else
                processTouch(touch);
        }
        record->setRemoveFlag(true);
    }
    doTouchesCleanup();
}

void SimpleAnimationViewController::touchesCancelled(const std::vector<TouchPoint>& touches)
{
    for (const TouchPoint& touch : touches)
        if (TouchSPtr record = getTouchByUITouch(touch.id))
            record->setRemoveFlag(true);
    doTouchesCleanup();
}

void SimpleAnimationViewController::doTouchesCleanup()
{
    // Records are removed in one pass at the end of each handler, not while the handler is still
    // iterating over the touches.
    std::erase_if(m_touchesArray, [](const TouchSPtr& t) { return t->removeFlag(); });
}

void SimpleAnimationViewController::processTouch(const TouchPoint& touch)
{
    processCharacterTouchWithPoint(touch.location);
}

void SimpleAnimationViewController::playAnimtionWithTouchS(const std::shared_ptr<SoundAnimation>& animation,
    const TouchSPtr& touchS, QPointF point)
{
    if (!touchS)
        return;
    // The call alternates. The first call plays the animation and sets the flag. The next call
    // only moves the start point to the current point and clears the flag, so a further move must
    // again cover the threshold distance from there before it plays.
    if (touchS->resetStartPositionOnMove()) {
        touchS->setStartPoint(point);
        touchS->setResetStartPositionOnMove(false);
    } else {
        playAnimation(animation);
        touchS->setResetStartPositionOnMove(true);
    }
}

}
