// The maker's recommended products as the page shows them, the rail's arrow
// scrolling and the QR code of a purchase link.
import QRCode from "qrcode";
import builtInProducts from "virtual:shop-products";

export interface ShopProduct {
  id: string; // the shop's product number
  name: string;
  price: string; // yuan, no currency sign
  url: string; // purchase short link, shown only as a QR code
  source: string;
  image: string; // picture file in /assets/
}

// The build's list, in its order (the same file the backend reads links from).
export const shopProducts: readonly ShopProduct[] = builtInProducts;

// How far one arrow press moves the rail, whatever the card width.
export const railStep = 430;

// Scrolls the rail one step left (-1) or right (1): smoothly, or at once
// when the system asks for reduced motion.
export function scrollRail(rail: HTMLElement, direction: -1 | 1) {
  const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
  rail.scrollBy({ left: direction * railStep, behavior: reduced ? "instant" : "smooth" });
}

// A standard QR code (ISO/IEC 18004) of `url`: level M, quiet zone of one
// module, 260 px wide, as a PNG data address.
export function purchaseQRCode(url: string): Promise<string> {
  return QRCode.toDataURL(url, {
    errorCorrectionLevel: "M",
    margin: 1,
    width: 260,
    type: "image/png",
  });
}
