#pragma once
// The game controller: the one component that runs the game scene. It sits on child 0 of the main
// camera (the player object is its parent's parent) and holds the shared state every other component
// reads and writes. Each subsystem implements its own methods of it in its own folder:
//   game/   start-up, flow, back key, view ray, tools        jobs/  tasks, persistence, cleaning, coins
//   world/  furniture turning, doors                          mail/  emails and house switching
//   ui/     panels, settings, tutorial, rating
#include <string>
#include <vector>

#include "game/ads_calling.h"
#include "platform/core/resource.h"
#include "platform/core/world.h"
#include "progress/keys.h"

namespace th {
class Store;
class Text;
class Texture;
class AudioSource;
}  // namespace th

namespace game {

class FeedbackFx;
class ToolMotion;

using th::Node;
using th::Ref;

// One job offer.
struct Email {
    th::ResourceRef<th::Texture> senderImage;
    int HouseIndex = 0;
    int spriteIndex = 0;
    std::string Sender;
    std::string subject;
    std::string body;
    static void describe(th::StructBuilder<Email>& s);
};

using progress::TaskCategory;

class rayCastSript : public AdsCalling {
    TH_COMPONENT(rayCastSript, AdsCalling)
public:
    // ---- view ray and action prompt ----
    int layerMask = 0;
    float RayCastingDistance = 3;
    static inline bool is_Casting = true;
    Ref<Node> prevDetecet;
    bool IsCleaning = false;
    th::RoutineId cleaningRun = 0;  // the fade routine of the cleaning run in progress
    bool click = false;
    Ref<th::Text> text;
    Ref<Node> actionCall_textPanel;
    bool actionIndicator = true;
    th::Vec3 aimPoint{0.0f},
        aimNormal{0, 1, 0};  // where the view ray last hit, and the surface's facing there

    // ---- player ----
    th::Vec3 OrgPosChar{0.0f};
    th::Vec3 fps_Rot{0.0f};

    // ---- tools, plaster and coins ----
    Ref<Node> hands, mop, p_trowler;
    Ref<Node> hand_btn, mop_btn, trowler_btn, Bucket_btn;
    bool _p1 = false;
    th::Vec3 MopPos{0.0f};
    th::Vec3 PlstPos{0.0f}, PlstRot{0.0f};
    bool p_trowler_OnTool = false;
    Ref<Node> plaster_onTrowler;
    Ref<Node> plasterBucket;
    int bucketPrice = 50;
    Ref<Node> BucketPurchaseConfirmation;
    Ref<Node> paintCoinsPopup;
    Ref<Node> noRoomPopup;  // tells the player there is no room in view for a bought bucket (scene)
    Ref<th::Text> Cash;
    Ref<ToolMotion> toolMotion;  // the toss, the mop's reach and scrub (built at start)
    Ref<Node> dirt_Cleaning_PS;
    th::ResourceRef<th::Texture> RepaiedWallTexture;

    // ---- tasks ----
    std::vector<std::string> trashBagScript_parents, dirt_parents, plaster_parents;
    std::vector<int> trashBagScript_task, dirt_task, plaster_task;
    std::vector<int> trashBagScript_tasksDone, dirt_tasksDone, plaster_tasksDone;
    std::vector<Ref<Node>> tasks;
    std::vector<std::string> parentid;
    int taskDone = 0, totalTasks = 0;
    Ref<Node> content, prefabText;
    th::ResourceRef<th::Texture> OnTasksComplete;
    Ref<Node> TaskCompleteNotify, TaskViewPort, scrollView;
    Ref<FeedbackFx> feedback;   // the "+10", coin count, aim dot and house card (built at start)
    double houseStartTime = 0;  // game time when the house in play finished loading

    // ---- houses and emails ----
    std::vector<Ref<Node>> houses;
    std::string HouseName;
    Ref<Node> currHouse;
    // The job number of the house in play (-1: the own house); part of every save key.
    int OpenedEmail = -1;
    // The email shown in the detail panel; kept apart from the job number, so that reading an email
    // does not move the save keys of the house in play.
    int shownEmail = -1;
    bool emailGenerated = true;
    std::vector<Email> emails;
    std::vector<std::string> senderNames, subjects, body;
    std::vector<th::ResourceRef<th::Texture>> senderSprites;
    Ref<Node> emailPrefab, emailScreen, emailpanel, openedEmailPanel;
    bool isEmailcame = false, isPointerShown = false;
    std::vector<Ref<Node>> topPanel;  // [0] the top panel, [1] its place with a banner, [2] without

    // ---- panels and in-game HUD ----
    Ref<Node> MainMenu, pauseScreenPanel, settingsPanel, tabScreeenPanel, ExitConfoPanel;
    Ref<Node> RestartConfoPanel;  // "Start over?" over the settings; child 0 is its card (scene)
    Ref<Node> BackgroundOverlay, LoadingScreen, instructionPanel;
    Ref<Node> joyStickPanel, toolsPanel, touchFieldPanel, exitButton, tabButton, roomName;
    Ref<Node> pauseButton;  // the HUD's pause control: what the back key does, for phones without one
    Ref<Node> prevScreen;

    // ---- audio ----
    Ref<th::AudioSource> MusicAudio, TrashAudio, OpenDoorAudio, CloseDoorAudio;
    bool Sound = true, Music = true;
    bool ReduceMotion = false, Vibration = true;
    int vibrations = 0;  // vibrations asked for this session (whether or not a device could)

    // ---- tutorial, rating, furniture turning ----
    Ref<Node> tutorialPanel, skip_Tutorial, taskPointer;
    bool isTutorialLoaded = false, isFirstTutorialShown = false, isJoystickTutorialDone = false,
         isTutorialCompleted = false;
    Ref<Node> ratePanel;
    bool rateCardUp = false;    // the rating card is opening or open
    bool rateCardOwed = false;  // a panel put the card away; it comes back when play resumes
    float right_Rot = 0;
    bool isRotating = false, isRotRight = false;
    double turnedUntil = 0;  // the game time up to which the ghost has been turned

    // ---- game flow (game/) ----
    void start() override;
    void update() override;
    void play();
    th::Routine Init(Node* house);
    void EscapeResponse();
    void Reset();
    void mainMenuButton();
    // The settings' restart control asks first; only "Start over" (Restart) wipes the save.
    void AskRestart();
    void CancelRestart();
    void Restart();
    void Exit();
    const std::string& CurrentHouse() const { return HouseName; }

    // ---- view ray and prompts (game/) ----
    void DetectObjects();
    bool clicked() const { return click; }
    void setClicked(bool v) { click = v; }
    bool actionIndication() const { return actionIndicator; }
    th::Text* indicatorText() const;
    void setIndicatorText(const th::Text& from);
    void setPrompt(const std::string& s);  // the prompt text, and the panel shown as the setting says
    void ClearActionPrompt();
    // The object a shown prompt speaks of wears the renderer's outline, on every mesh of it; none while
    // the view ray is off, the prompt is empty, or the view moved to another object.
    void updateHighlight();
    Node* highlighted() const { return highlighted_.get(); }
    void MopReturn();
    // Ends the cleaning run in progress: its fade stops where it is (no other routine of the controller
    // stops with it), the mop stops and returns to rest.
    void InterruptCleaning();
    void ToggleName(Node* door);
    th::Routine PopUpMsg(Node* label);
    bool uiControlSelected() const;  // an interface control is currently selected

    // ---- tools (game/) ----
    void setHandActive();
    void setMopActive();
    void setTrowlerActive();
    void set_itTrue(Node* tool, Node* button);
    void deactivateOthers(Node* button);
    bool isHandActive() const;
    bool isMopActive() const;
    bool isTrowlerActive() const;

    // ---- tasks (jobs/) ----
    void Init_Tasks();
    void InitText_trashBagTasks();
    void InitText_dirtTasks();
    void InitText_wallPlastingTasks();
    void ClearTasks();
    void RoomTally(TaskCategory c, const std::string& room);
    void IncTasks();
    // One task done at `at` (where its reward shows): the house count, the coins and their feedback.
    void IncTasksAt(th::Vec3 at);
    void showCoins();  // the coin counter shows the balance at once
    void IsAllTaskCompleted(std::string ParentName);
    void SaveTrashTasks();
    void SaveDirtTasks();
    void SavePlasterTasks();
    void SaveAllTasks();
    void LoadTarshTasks();
    void LoadDirtTasks();
    void LoadPlasterTasks();
    void LoadAllTasks();
    void ThrowTrash(Node* bag);
    void DestroyTrash(Node* bag);
    void CleanDirt(Node* patch);
    th::Routine Fade(Node* patch);
    void Func_getPlaster(Node* bucket);
    void MoveBack();
    void Func_applyPlaster(Node* wall);
    void MoveUp(Node* wall);
    void MoveDown();
    void MoveToOrg();
    void Plasted(Node* wall);
    int AppAmount() const;
    void addAppAmount(int v);  // the writer of AppAmount: adds v to the balance
    void getBucket();
    void BuyBucket();
    void HidePaintCoinsPopup();
    void HideNoRoomPopup();

    // ---- furniture turning and doors (world/) ----
    void RotateRight(bool isRotateRight);
    void Rotation();
    void RotateCompleted();
    void RevertObject();
    // A furniture ghost is carried or a bought bucket is being placed: the tools stay away and the
    // view ray off until it is set down, whatever panel opens and closes meanwhile.
    bool carrying() const;
    bool carryingGhost() const;
    // Ends a carry without setting anything down (the house it belongs to is going away).
    void EndCarry();
    Ref<Node> placingBucket;  // the bucket being placed, set by the bucket itself
    void OpenDoor(Node* door);
    bool CheckDoor(const std::string& name) const;

    // ---- emails and houses (mail/) ----
    void GenrateEmail();
    void CreateEmailUI(Email& email);
    static std::string NewLineReplace(std::string InText, const std::string& subToReplace,
                                      const std::string& replaceWith);
    void LoadEmails();
    void openEmails();
    void openEmail();
    void ContinueButton();
    void MyHouse();
    void ChangeHouse(Node* houseObj);

    // ---- panels, settings, tutorial, rating (ui/) ----
    void openPanel(Node* panel);
    void closePanel(Node* panel, const std::vector<Node*>& objects);
    void pauseResumeButton();
    void settingsBtn();
    void tabBtn();
    void btn_taskList();
    void YesButton();
    void NoButton();
    void ClickSound();
    void LoadSettings();
    void ApplySettings();
    void ActionIndicator_Toggle();
    void Toggle_Sound();
    void Toggle_Music();
    void Toggle_ReduceMotion();
    void Toggle_Vibration();
    void vibrate(float strength, int milliseconds);  // when the setting allows and a device can
    void Tutorial();
    th::Routine Tutorial_BG();
    void FirstTutorialCompleted();
    void SecondTutorialCompleted();
    void TutorialSkipped();
    void TaskViewTutorial();
    void Tutorials();
    void DontShowAgain();
    void OpanRatePanel();
    void Stars();
    void HideRatePanel();
    void HideStars();
    void YesGoingForRate();
    void PopRateCard();      // the rating card's spring open, then its stars
    void PutRateCardAway();  // at once, owed until play resumes (a panel opened over it)

    // Small helpers every subsystem uses.
    th::Store& prefs() const;
    Node* player() const;      // the controller's parent's parent
    Node* mainCamera() const;  // the controller's parent
    void playSound(
        const char* resourcePath);  // on the main camera's source, muted unless the stored "Sound" is 1

private:
    void setHighlighted(Node* target);
    Ref<Node> viewTarget_;   // what the view ray hit in its last step
    Ref<Node> highlighted_;  // what wears the outline
};

}  // namespace game
