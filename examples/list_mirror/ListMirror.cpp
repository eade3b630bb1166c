// List Mirror: the value of the item chosen in "Colour" goes out on "Value". The choice is
// made on the user-interface side, which hands it to the audio side through a pin of both.
#include <cstdint>

#include "framework/Module.h"

// Pin numbers, shared by the two objects: the order the audio side declares its pins in.
enum ListMirrorPin : int {
    kColourPin = 0,
    kChoicePin = 1,
    kValuePin = 2,
};

class ListMirrorAudio final : public AudioModule<ListMirrorAudio> {
public:
    // Nothing to process: the module only reacts to pin changes.
    static constexpr StreamPolicy kStreamPolicy = StreamPolicy::EventsOnly;

    using AudioModule::AudioModule;

private:
    // [audio thread] the user-interface side chose: send it on.
    void onPinChanged(PinDeclaration& pin) override {
        if (&pin == &choice) value.send(choice.value());
    }

    ListProperty colour{*this, "Colour",
                        {.defaultText = "1", .listText = "Red=1,Green=2,Blue=3",
                         .side = PinSide::UserInterface}};
    IntegerInput choice{*this, "Choice", {.side = PinSide::Both}};
    IntegerOutput value{*this, "Value"};
};

class ListMirrorGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    // [ui thread] whatever the host restored, the audio side hears the current choice.
    void onOpen(bool) override { choice.write(colour.read()); }
    // [ui thread]
    void onPinChanged(int pinIndex) override {
        if (pinIndex == colour.index()) choice.write(colour.read());
    }

private:
    GuiPin<std::int32_t> colour{*this, kColourPin};
    GuiPin<std::int32_t> choice{*this, kChoicePin};
};

const ModuleLibraryDefinition kModuleLibrary = moduleLibrary<ListMirrorAudio, ListMirrorGui>(
    "List Mirror", "List Mirror\nSends the value of the colour chosen on Value.\n");
