// Email job offers: producing one when a house is finished, the list items, the detail panel and the
// stored form that rebuilds the list at every house load.
#include <algorithm>

#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/texture.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "progress/saved_progress.h"
#include "ui/ui_helpers.h"

namespace game {

namespace {

// At most one offer for every house but the own one.
std::size_t emailCap(const rayCastSript& c) { return c.houses.empty() ? 0 : c.houses.size() - 1; }
// Stored emails are read up to the cap, and never cut below this.
constexpr std::size_t kMinStoredEmails = 16;

// Row r of a sender table, or the empty value when the table is shorter.
template <class T>
T rowOf(const std::vector<T>& table, int r) {
    return r >= 0 && std::size_t(r) < table.size() ? table[std::size_t(r)] : T{};
}

void setImage(Node* n, const th::ResourceRef<th::Texture>& sprite) {
    if (auto* image = n ? n->getComponent<th::UiImage>() : nullptr) image->setSprite(sprite);
}

// The list items under emailScreen that are not on their way out (a house switch destroys them at
// the end of its frame).
std::vector<Node*> liveItems(const rayCastSript& c) {
    std::vector<Node*> items;
    if (Node* screen = c.emailScreen.get())
        for (std::size_t i = 0; i < screen->childCount(); ++i)
            if (!screen->child(i)->destroyPending()) items.push_back(screen->child(i));
    return items;
}

// The no-further-offers note of the list panel.
void showNoMoreOffersNote(rayCastSript& c) { showEach({childOf(c.emailpanel, 3)}, true); }

Node* newEmailBadge(const rayCastSript& c) { return childOf(childOf(c.tabScreeenPanel, 1), 0); }

}  // namespace

std::string rayCastSript::NewLineReplace(std::string InText, const std::string& subToReplace,
                                         const std::string& replaceWith) {
    if (subToReplace.empty()) return InText;
    if (replaceWith.find(subToReplace) != std::string::npos) {
        // Replacing again and again would never end; replace each occurrence of the text as given once.
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = InText.find(subToReplace, from)) != std::string::npos;
             from = at + subToReplace.size())
            out.append(InText, from, at - from).append(replaceWith);
        return out.append(InText, from, std::string::npos);
    }
    // Each pass takes the first occurrence from the start. Nothing before the last replacement can
    // match any more, so the search goes on from just before it.
    for (std::size_t at = InText.find(subToReplace); at != std::string::npos;) {
        InText.replace(at, subToReplace.size(), replaceWith);
        at = InText.find(subToReplace, at >= subToReplace.size() - 1 ? at - (subToReplace.size() - 1) : 0);
    }
    return InText;
}

void rayCastSript::GenrateEmail() {
    emailGenerated = true;
    prefs().setInt(progress::emailGeneratedKey(HouseName, OpenedEmail), 1);
    if (emails.size() >= emailCap(*this)) {
        showNoMoreOffersNote(*this);
        // No email comes, so no badge is owed to the next list item built.
        prefs().setInt(progress::kEmailGenerate, 0);
        return;
    }
    if (senderNames.empty()) {
        th::Log::error("rayCastSript: the scene gives no email senders");
        return;
    }
    int r = th::Random::range(0, int(senderNames.size()));
    Email e;
    e.spriteIndex = r;
    e.senderImage = rowOf(senderSprites, r);
    e.Sender = senderNames[std::size_t(r)];
    e.subject = rowOf(subjects, r);
    e.body = rowOf(body, r);
    e.HouseIndex = th::Random::range(0, int(houses.size()));
    emails.push_back(std::move(e));
    Email& added = emails.back();
    CreateEmailUI(added);

    bool lossy = false;
    progress::writeEmail(prefs(), int(emails.size()) - 1,
                         {added.spriteIndex, added.HouseIndex, {added.Sender, added.subject, added.body}},
                         &lossy);
    if (lossy) th::Log::warn("rayCastSript: an email text holds \"/\" and will not read back whole");
}

void rayCastSript::CreateEmailUI(Email& email) {
    Node* item = nullptr;
    if (emailPrefab && emailScreen)
        item = world().instantiate(*emailPrefab, emailScreen.get());
    else
        th::Log::error("rayCastSript: the scene gives no email item template or list");
    if (item) {
        item->setActive(true);
        setImage(childOf(childOf(item, 0), 0), email.senderImage);
        setText(item->child(1), "Sender:  " + email.Sender);
        setText(item->child(2), "Subject:  " + email.subject);
        setText(item->child(3), NewLineReplace(email.body, "\n", "  "));  // the preview stays on one line
        if (auto* button = item->child(4) ? item->child(4)->getComponent<th::Button>() : nullptr) {
            Ref<rayCastSript> self = this;
            button->addListener([self] {
                if (rayCastSript* c = self.get()) c->openEmail();
            });
        }
    }
    email.body = NewLineReplace(email.body, "  ", "\n");

    if (!isPointerShown) {
        isEmailcame = true;
        Node* holder = topPanel.empty() ? nullptr : childOf(topPanel[0], 0);
        Node* pointer = childOf(holder, 1);
        Node* spot = childOf(holder, 2);
        if (pointer && spot) {
            pointer->setActive(true);
            if (auto* tweens = tweensFor(*this)) tweens->move(pointer, spot->position(), 1).pingPong();
        }
        isPointerShown = true;
    }

    std::vector<Node*> items = liveItems(*this);
    if (items.size() >= 2)
        if (auto* label = firstText(childOf(items[0]->child(4), 0))) {
            label->setText("COMPLETED");
            label->setColor(th::Color::green());
        }

    if (prefs().getInt(progress::kEmailGenerate) == 1) {
        // The tab button's marker says the same on the HUD: something new behind it.
        showEach({newEmailBadge(*this), childOf(tabButton, 1)}, true);
        prefs().setInt(progress::kEmailGenerate, 0);
    }
}

void rayCastSript::LoadEmails() {
    // One email comes for each house but the own; a store holding many more is not this game's
    // (a build with more houses may leave a few), and a list item for each would take seconds and
    // much memory.
    const std::size_t limit = std::max(emailCap(*this), kMinStoredEmails);
    std::size_t unread = 0;
    const auto storedEmails = progress::readEmails(prefs(), limit, &unread);
    if (unread > 0)
        th::Log::warn("rayCastSript: " + std::to_string(unread) + " stored emails beyond the " +
                      std::to_string(limit) + " the game can hold are left unread");
    for (const progress::StoredEmail& stored : storedEmails) {
        Email e;
        e.spriteIndex = stored.spriteIndex;
        e.HouseIndex = stored.houseIndex;
        e.senderImage = rowOf(senderSprites, stored.spriteIndex);  // none outside the table: no picture
        e.Sender = stored.text.sender;
        e.subject = stored.text.subject;
        e.body = stored.text.body;
        emails.push_back(std::move(e));
        CreateEmailUI(emails.back());
    }
}

void rayCastSript::openEmails() {
    ClickSound();
    if (shown(emailpanel)) {
        closePanel(emailpanel.get(), {tabScreeenPanel.get()});
        return;
    }
    if (Node* emailButton = childOf(tabScreeenPanel, 1)) {
        if (auto* tweens = world().service<th::Tweens>()) tweens->pauseAll(emailButton);
        emailButton->setLocalScale(th::Vec3(1.0f));
    }
    if (emails.size() >= emailCap(*this)) showNoMoreOffersNote(*this);
    openPanel(emailpanel.get());
    showEach({newEmailBadge(*this)}, false);
}

void rayCastSript::openEmail() {
    ClickSound();
    if (shown(openedEmailPanel)) {
        closePanel(openedEmailPanel.get(), {emailpanel.get()});
        return;
    }
    // The pressed button's list item; its place in the list is the email number.
    Node* control = selectedControl(*this);
    Node* item = control ? control->parent() : nullptr;
    if (!item || item->parent() != emailScreen.get()) return;
    std::vector<Node*> items = liveItems(*this);
    auto at = std::find(items.begin(), items.end(), item);
    std::size_t n = std::size_t(at - items.begin());
    if (at == items.end() || n >= emails.size()) return;

    const Email& e = emails[n];
    Node* panel = openedEmailPanel.get();
    setImage(childOf(panel, 0), e.senderImage);
    setText(childOf(panel, 1), "Sender:  " + e.Sender);
    setText(childOf(panel, 2), "Subject:  " + e.subject);
    setText(childOf(panel, 3), e.body);
    openPanel(panel);
    shownEmail = int(n);
}

}  // namespace game
