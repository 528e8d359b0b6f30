// Email job offers: producing, listing, opening, storing and reloading them.
#include "tests/ui/game_fixture.h"

namespace game::test {
namespace {

// Works on the list items by child order: 0 holds the picture, 1 the sender, 2 the subject, 3 the
// preview and 4 the button.
class EmailsTest : public GameTest {
protected:
    // The end-of-house step, as the frame after the last task brings it.
    void finishHouse() {
        // All tasks done and no email made yet is the state in which the next frame runs the email
        // step. Clearing the flag lets one loaded house stand for several finished ones.
        c().taskDone = c().totalTasks;
        c().emailGenerated = false;
        frame();
    }
    // With one entry in each table there is only one possible email, so its texts can be checked
    // exactly.
    void oneSender(const std::string& body) {
        c().senderNames = {"Ann"};
        c().subjects = {"Kitchen job"};
        c().body = {body};
        c().senderSprites = {std::string("Senders/Ann")};
    }
    Node* item(std::size_t n) { return s().emailScreen->child(n); }
    th::Text* itemText(std::size_t n, std::size_t child) { return firstText(item(n)->child(child)); }
    th::Text* buttonLabel(std::size_t n) { return firstText(item(n)->child(4)); }
    // A rebuilt list still holds its old items until the frame ends; these are pending destruction
    // and must not be counted.
    std::size_t liveItems() {
        std::size_t k = 0;
        for (std::size_t i = 0; i < s().emailScreen->childCount(); ++i)
            k += !s().emailScreen->child(i)->destroyPending();
        return k;
    }
};

TEST_F(EmailsTest, ThreeHousesGiveAtMostTwoEmailsThenTheNote) {
    launch();
    finishHouse();
    ASSERT_EQ(c().emails.size(), 1u);
    // The key is made of "email", the house name and the job number, which is -1 for the own
    // house.
    EXPECT_EQ(store.getInt("emailMy House-1"), 1);
    EXPECT_TRUE(c().emailGenerated);
    // Another frame with the house still finished must add nothing, because the flag is set now.
    frame();
    EXPECT_EQ(c().emails.size(), 1u) << "one email per house and job";

    finishHouse();
    ASSERT_EQ(c().emails.size(), 2u);
    EXPECT_FALSE(s().noMoreOffersNote()->activeSelf());
    finishHouse();
    EXPECT_EQ(c().emails.size(), 2u);
    EXPECT_EQ(s().emailScreen->childCount(), 2u);
    EXPECT_TRUE(s().noMoreOffersNote()->activeSelf());
    for (int n = 0; n < 2; ++n) {
        const Email& e = c().emails[std::size_t(n)];
        EXPECT_TRUE(store.hasKey(progress::emailSpriteIndexKey(n)));
        // The index is what gets saved, not the picture. Sender name and picture must come from
        // the same index, or a reloaded email would show another person's picture.
        EXPECT_EQ(store.getInt(progress::emailSpriteIndexKey(n)), e.spriteIndex);
        EXPECT_EQ(store.getInt(progress::emailHouseIndexKey(n)), e.HouseIndex);
        EXPECT_GE(e.HouseIndex, 0);
        EXPECT_LT(e.HouseIndex, 3);
        EXPECT_EQ(e.Sender, c().senderNames[std::size_t(e.spriteIndex)]);
        EXPECT_EQ(e.senderImage.path(), c().senderSprites[std::size_t(e.spriteIndex)].path());
    }
    // The refused third offer leaves no key behind; one would be read as an email at the next
    // load.
    EXPECT_FALSE(store.hasKey(progress::emailSpriteIndexKey(2)));

    // Hidden by hand, so that only openEmails can bring it back.
    s().noMoreOffersNote()->setActive(false);
    c().openEmails();
    EXPECT_TRUE(s().noMoreOffersNote()->activeSelf()) << "opening the list shows the note from then on";
}

TEST_F(EmailsTest, ListItemsShowSenderSubjectPreviewAndCompletedOnTheFirstOnly) {
    launch();
    finishHouse();
    EXPECT_EQ(buttonLabel(0)->text(), "OPEN") << "a single item is not marked";
    const Email& e = c().emails[0];
    EXPECT_EQ(itemText(0, 1)->text(), "Sender:  " + e.Sender);
    EXPECT_EQ(itemText(0, 2)->text(), "Subject:  " + e.subject);
    EXPECT_EQ(item(0)->child(0)->child(0)->getComponent<th::UiImage>()->sprite().path(),
              e.senderImage.path());

    finishHouse();
    EXPECT_EQ(buttonLabel(0)->text(), "COMPLETED");
    EXPECT_EQ(buttonLabel(0)->color(), th::Color::green());
    EXPECT_EQ(buttonLabel(1)->text(), "OPEN");

    // More stored emails than the game makes: still only the first item is marked.
    relaunch();
    // Written straight into the store as email 2, right after the two the game made, so that
    // loading reads all three without a gap.
    storeEmail(2, 0, 0, "Ann/Extra/Third one");
    c().LoadEmails();
    // No frame has passed since loading, so items already marked for destruction may still be
    // children.
    ASSERT_EQ(liveItems(), 3u);
    EXPECT_EQ(buttonLabel(0)->text(), "COMPLETED");
    EXPECT_EQ(buttonLabel(1)->text(), "OPEN");
    EXPECT_EQ(buttonLabel(2)->text(), "OPEN");
}

TEST_F(EmailsTest, TwoBlanksAndNewlinesBecomeLineBreaksInTheDetailAndBlanksInThePreview) {
    struct Case {
        const char* authored;
        const char* preview;
        const char* detail;
    };
    // Each pair of blanks becomes one line break, from the left: three blanks give a break and one
    // blank, four give two breaks. The preview goes the other way and turns each newline into two
    // blanks.
    const Case cases[] = {
        {"Please  come soon", "Please  come soon", "Please\ncome soon"},
        {"Please\ncome soon", "Please  come soon", "Please\ncome soon"},
        {"Three   blanks", "Three   blanks", "Three\n blanks"},
        {"Four    blanks", "Four    blanks", "Four\n\nblanks"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.authored);
        // Without this the email of the last round would still be stored, and the new one would
        // not be number 0.
        store.deleteAll();
        launch();
        oneSender(k.authored);
        finishHouse();
        EXPECT_EQ(itemText(0, 3)->text(), k.preview);
        EXPECT_EQ(c().emails[0].body, k.detail);
        // Sender, subject and body are stored as one text joined by slashes, the body already with
        // its line breaks.
        EXPECT_EQ(store.getString("Email Body0"), std::string("Ann/Kitchen job/") + k.detail);

        c().openEmails();
        // openEmail takes no argument: the selected button tells it which item is meant.
        select(item(0)->child(4));
        c().openEmail();
        EXPECT_TRUE(s().openedEmail->shown());
        EXPECT_EQ(firstText(s().openedEmail->child(1))->text(), "Sender:  Ann");
        EXPECT_EQ(firstText(s().openedEmail->child(2))->text(), "Subject:  Kitchen job");
        EXPECT_EQ(firstText(s().openedEmail->child(3))->text(), k.detail);
        EXPECT_EQ(s().openedEmail->child(0)->getComponent<th::UiImage>()->sprite().path(), "Senders/Ann");
    }
}

TEST_F(EmailsTest, NewLineReplaceTakesTheFirstOccurrenceUntilNoneIsLeft) {
    // In "abb" the first "ab" becomes "a", which leaves "ab", and that becomes "a" again. An empty
    // search text changes nothing, since it would be found everywhere without end.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"a  b  c", "  ", "\n", "a\nb\nc"},
        {"abb", "ab", "a", "a"},  // a replacement can make a new occurrence just before it
        {"no match", "  ", "\n", "no match"},
        {"", "\n", "  ", ""},
        {"x", "", "y", "x"},
        {"aa", "a", "aa", "aaaa"},  // a replacement holding the text replaced: each one once, no endless loop
    };
    for (auto [text, sub, with, want] : cases)
        EXPECT_EQ(rayCastSript::NewLineReplace(text, sub, with), want) << text;
}

TEST_F(EmailsTest, BadgeShowsWhileANewEmailIsPendingAndGoesWhenTheListOpens) {
    launch();
    finishHouse();
    EXPECT_FALSE(s().badge()->activeSelf()) << "no badge without \"email_Generate\"";
    // The badge needs this flag as well as a new email; making the email uses it up, so it reads 0
    // afterwards.
    store.setInt("email_Generate", 1);
    finishHouse();
    EXPECT_TRUE(s().badge()->activeSelf());
    EXPECT_EQ(store.getInt("email_Generate"), 0);
    c().tabBtn();
    c().openEmails();
    EXPECT_FALSE(s().badge()->activeSelf());
    EXPECT_TRUE(s().emailPanel->shown());
    // The same call opens and closes the list, depending on whether it is shown.
    c().openEmails();
    EXPECT_FALSE(s().emailPanel->shown());
    EXPECT_TRUE(s().tab->shown()) << "the list closes back to the tab screen";
}

TEST_F(EmailsTest, TheTabMarkerShowsForEachNewEmailAndNoBadgeComesWithoutOne) {
    launch();
    Node* marker = s().tabButton->child(1);
    EXPECT_FALSE(marker->activeSelf()) << "nothing new before the first email";
    // Two rounds, because the game offers no more than two emails here.
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        store.setInt("email_Generate", 1);
        finishHouse();
        EXPECT_TRUE(marker->activeSelf());
        s().ui.events().setSelected(s().tabButton);
        c().tabBtn();
        EXPECT_FALSE(marker->activeSelf()) << "seen once the tab screen opens";
        // Closes the tab screen again, so that the next round starts from the same state.
        c().tabBtn();
    }

    // Every job offered: finishing one more house brings no email, so nothing is owed to the next
    // list item built (the rebuild at the next house load).
    c().openEmails();  // the badges so far are seen
    c().openEmails();
    // The flag is set although no offer is left. It must be cleared all the same, or the rebuild
    // by LoadEmails below would show a badge for an email that never came.
    store.setInt("email_Generate", 1);
    finishHouse();
    EXPECT_EQ(c().emails.size(), 2u);
    EXPECT_EQ(store.getInt("email_Generate"), 0);
    c().Reset();
    c().LoadEmails();
    EXPECT_FALSE(s().badge()->activeSelf());
    EXPECT_FALSE(marker->activeSelf());
}

TEST_F(EmailsTest, ArrivalPointerStartsOnceAndTheEmailButtonPulsesUntilTheListOpens) {
    launch();
    finishHouse();
    EXPECT_TRUE(s().arrivalPointer->activeSelf());
    EXPECT_TRUE(c().isEmailcame);
    // One second takes the pointer to its spot and the next one back to its start at 650.
    runFor(1.0);
    EXPECT_NEAR(s().arrivalPointer->position().y, s().pointerSpot->position().y, 2.0f);
    runFor(1.0);
    EXPECT_NEAR(s().arrivalPointer->position().y, 650.0f, 2.0f) << "back and forth";

    c().tabBtn();
    EXPECT_FALSE(c().isEmailcame);
    runFor(0.5);
    EXPECT_GT(s().emailButton()->localScale().x, 1.02f);
    c().openEmails();
    // The scale returns to 1 in the call itself; the check half a second later shows that no pulse
    // is still running and changing it.
    EXPECT_EQ(s().emailButton()->localScale(), th::Vec3(1.0f));
    runFor(0.5);
    EXPECT_EQ(s().emailButton()->localScale(), th::Vec3(1.0f)) << "the pulse stopped";

    // Switched off by hand, so that a second start would be seen.
    s().arrivalPointer->setActive(false);
    finishHouse();
    EXPECT_FALSE(s().arrivalPointer->activeSelf()) << "once per controller lifetime";
    EXPECT_FALSE(c().isEmailcame);
}

TEST_F(EmailsTest, ClickingAnItemOpensItsEmailAndTheBackKeyReturnsToTheList) {
    storeEmail(0, 0, 1, "Ann/Kitchen job/Please\ncome");
    storeEmail(1, 2, 1, "Cyd/Attic job/Up the stairs");
    launch();
    c().LoadEmails();
    c().tabBtn();
    c().openEmails();
    runFor(0.2);
    clickOn(item(1)->child(4));
    EXPECT_TRUE(s().openedEmail->shown());
    EXPECT_EQ(firstText(s().openedEmail->child(1))->text(), "Sender:  Cyd");
    EXPECT_EQ(c().shownEmail, 1);
    EXPECT_EQ(c().OpenedEmail, -1) << "reading an email does not change the job in play";

    // The back key closes one screen at a time: first the email, then the list, which leaves the
    // tab screen.
    escape();
    EXPECT_FALSE(s().openedEmail->shown());
    EXPECT_TRUE(s().emailPanel->shown());
    escape();
    EXPECT_TRUE(s().tab->shown());
}

// One stored text with its sprite index, and the four values that loading must make of them.
struct MalformedCase {
    const char* name;
    int spriteIndex;
    const char* stored;
    const char *sender, *subject, *body, *picture;
};

TEST_F(EmailsTest, StoredFormsTheGameNeverWritesLoadWithoutACrash) {
    // The sender comes from the stored text and the picture from the index, independently: "Only a
    // sender" with index 1 still gets Bob's picture. An index outside the tables gives an empty
    // picture path, and missing pieces become empty texts.
    const MalformedCase cases[] = {
        {"sprite index past the tables", 9, "Ann/Hi/Text", "Ann", "Hi", "Text", ""},
        {"negative sprite index", -1, "Ann/Hi/Text", "Ann", "Hi", "Text", ""},
        {"no slash", 1, "Only a sender", "Only a sender", "", "", "Senders/Bob"},
        {"one slash", 1, "Bob/Subject only", "Bob", "Subject only", "", "Senders/Bob"},
        {"extra pieces ignored", 2, "Cyd/Attic/Body/more", "Cyd", "Attic", "Body", "Senders/Cyd"},
    };
    for (const MalformedCase& k : cases) {
        SCOPED_TRACE(k.name);
        store.deleteAll();
        storeEmail(0, k.spriteIndex, 0, k.stored);
        launch();
        c().LoadEmails();
        ASSERT_EQ(c().emails.size(), 1u);
        const Email& e = c().emails[0];
        EXPECT_EQ(e.Sender, k.sender);
        EXPECT_EQ(e.subject, k.subject);
        EXPECT_EQ(e.body, k.body);
        EXPECT_EQ(e.senderImage.path(), k.picture);
        EXPECT_EQ(item(0)->child(0)->child(0)->getComponent<th::UiImage>()->sprite().path(), k.picture);
    }
}

TEST_F(EmailsTest, LoadingStopsAtTheFirstMissingEmail) {
    storeEmail(0, 0, 0, "Ann/A/a");
    // Email 1 is missing, so email 2 is never reached and only the first is listed.
    storeEmail(2, 1, 0, "Bob/B/b");
    launch();
    c().LoadEmails();
    EXPECT_EQ(c().emails.size(), 1u);
}

TEST_F(EmailsTest, OnlyAsManyEmailsAsTheGameCanHoldAreRead) {
    for (int n = 0; n < 5000; ++n) storeEmail(n, n % 3, 0, "Ann/A/a");
    launch();
    // Cleared after the launch, so that a line found below can only come from LoadEmails.
    th::Log::clear();
    c().LoadEmails();
    // With the three houses of the fixture this is the larger of 16 and 2, so 16 emails are read
    // and the log names the other 4984.
    const std::size_t cap =
        std::max<std::size_t>(16, c().houses.size() - 1);  // one for each house but the own
    EXPECT_EQ(c().emails.size(), cap);
    bool logged = false;
    for (const th::LogLine& line : th::Log::lines())
        logged = logged ||
                 line.text.find(std::to_string(5000 - cap) + " stored emails beyond") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace game::test
