<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="all_selected_extensions_are_ready">
        <source>All the extensions you selected are ready to use.</source>
        <translation>All the extensions you selected are ready to use.</translation>
    </message>
    <message id="all_set">
        <source>All set!</source>
        <translation>All set!</translation>
    </message>
    <message id="already_installed">
        <source>Already installed</source>
        <translation>Already installed</translation>
    </message>
    <message id="app_store">
        <source>App Store</source>
        <translation>App Store</translation>
    </message>
    <message id="authenticate_as_admin">
        <source>Quorvel Installer needs an administrator to install Quorvel for all users.</source>
        <translation>Quorvel Installer needs an administrator to install Quorvel for all users.</translation>
    </message>
    <message id="authorization_not_given_text">
        <source>Quorvel could not be installed for all users because administrator authorization was not given. Try again with an administrator account, or install Quorvel for your user only.</source>
        <translation>Quorvel could not be installed for all users because administrator authorization was not given. Try again with an administrator account, or install Quorvel for your user only.</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="cancel_installation_message">
        <source>If you close the installer now, Quorvel will not be installed.</source>
        <translation>If you close the installer now, Quorvel will not be installed.</translation>
    </message>
    <message id="chrome">
        <source>Chrome</source>
        <translation>Chrome</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="close_anyway">
        <source>Close anyway</source>
        <translation>Close anyway</translation>
    </message>
    <message id="continue">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="continue_installation">
        <source>Continue the installation?</source>
        <translation>Continue the installation?</translation>
    </message>
    <message id="could_not_install_for_all_users">
        <source>Could not install for all users</source>
        <translation>Could not install for all users</translation>
    </message>
    <message id="dialog_message">
        <source>Quorvel will be installed for %1 and removed from %2.</source>
        <translation>Quorvel will be installed for %1 and removed from %2.</translation>
    </message>
    <message id="edge">
        <source>Edge</source>
        <translation>Edge</translation>
    </message>
    <message id="finish_installation_for_firefox">
        <source>Finish the installation for Firefox</source>
        <translation>Finish the installation for Firefox</translation>
    </message>
    <message id="finish_installation_in_firefox">
        <source>Finish the installation in Firefox</source>
        <translation>Finish the installation in Firefox</translation>
    </message>
    <message id="firefox">
        <source>Firefox</source>
        <translation>Firefox</translation>
    </message>
    <message id="firefox_install_only_current_user">
        <source>The Firefox extension is always installed for the current user only.</source>
        <translation>The Firefox extension is always installed for the current user only.</translation>
    </message>
    <message id="go_back">
        <source>Go back</source>
        <translation>Go back</translation>
    </message>
    <message id="install">
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message id="install_for_all_users">
        <source>Install for all users</source>
        <translation>Install for all users</translation>
    </message>
    <message id="install_for_current_user_only">
        <source>Install for current user only</source>
        <translation>Install for current user only</translation>
    </message>
    <message id="installation_in_progress">
        <source>Installation in progress…</source>
        <translation>Installation in progress…</translation>
    </message>
    <message id="installed">
        <source>Installed</source>
        <translation>Installed</translation>
    </message>
    <message id="installing_quorvel">
        <source>Installing Quorvel</source>
        <translation>Installing Quorvel</translation>
    </message>
    <message id="no_installation_options_available">
        <source>None of the supported browsers is installed on this computer. Visit our download page to get Quorvel for your browser.</source>
        <translation>None of the supported browsers is installed on this computer. Visit our download page to get Quorvel for your browser.</translation>
    </message>
    <message id="no_installation_options_available_link">
        <source>download page</source>
        <translation>download page</translation>
    </message>
    <message id="open_firefox_to_complete_installation">
        <source>Open Firefox and add the Quorvel extension to complete the installation.</source>
        <translation>Open Firefox and add the Quorvel extension to complete the installation.</translation>
    </message>
    <message id="open_firefox_to_complete_installation_others_are_ready">
        <source>Your other extensions are ready. Open Firefox and add the Quorvel extension to complete the installation.</source>
        <translation>Your other extensions are ready. Open Firefox and add the Quorvel extension to complete the installation.</translation>
    </message>
    <message id="open_qv_in_firefox">
        <source>Open Quorvel in Firefox</source>
        <translation>Open Quorvel in Firefox</translation>
    </message>
    <message id="open_qv_on_default_browser">
        <source>Open Quorvel in your default browser</source>
        <translation>Open Quorvel in your default browser</translation>
    </message>
    <message id="privacy_notice_link">
        <source>Privacy Notice</source>
        <translation>Privacy Notice</translation>
    </message>
    <message id="quorvel_ext_chrome">
        <source>Quorvel extension for Chrome</source>
        <translation>Quorvel extension for Chrome</translation>
    </message>
    <message id="quorvel_ext_edge">
        <source>Quorvel extension for Edge</source>
        <translation>Quorvel extension for Edge</translation>
    </message>
    <message id="quorvel_ext_firefox">
        <source>Quorvel extension for Firefox</source>
        <translation>Quorvel extension for Firefox</translation>
    </message>
    <message id="quorvel_ext_safari">
        <source>Quorvel extension for Safari, from the App Store</source>
        <translation>Quorvel extension for Safari, from the App Store</translation>
    </message>
    <message id="safari">
        <source>Safari</source>
        <translation>Safari</translation>
    </message>
    <message id="select_your_preferred_options">
        <source>Select your preferred options</source>
        <translation>Select your preferred options</translation>
    </message>
    <message id="something_went_wrong">
        <source>Something went wrong. Please try again.</source>
        <translation>Something went wrong. Please try again.</translation>
    </message>
    <message id="terms_of_service_agreement">
        <source>By installing Quorvel, you agree to the Terms of Service and acknowledge the Privacy Notice.</source>
        <translation>By installing Quorvel, you agree to the Terms of Service and acknowledge the Privacy Notice.</translation>
    </message>
    <message id="terms_of_service_link">
        <source>Terms of Service</source>
        <translation>Terms of Service</translation>
    </message>
    <message id="try_again_with_administrator_account">
        <source>Try again with an administrator account</source>
        <translation>Try again with an administrator account</translation>
    </message>
    <message id="unavailable_on_computer">
        <source>Not available on this computer</source>
        <translation>Not available on this computer</translation>
    </message>
    <message id="you_havent_finished_yet">
        <source>You haven't finished yet</source>
        <translation>You haven't finished yet</translation>
    </message>
    <message id="your_default">
        <source>Your default</source>
        <translation>Your default</translation>
    </message>
</context>
</TS>
