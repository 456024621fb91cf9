module top(input a, output y);
  BOX b(.I(a), .O(y));
endmodule
module BOX(input I, output O);
endmodule
