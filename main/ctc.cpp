// TC-MAIN: start-up, main menu and program transfer.
namespace tc {}
