module top(input a, output y);
  BOX #(.INIT(2'b01)) b(.I(a), .O(y));
endmodule
module BOX(I, O); input I; output O; endmodule
